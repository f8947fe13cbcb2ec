/// While a display paints its objects, their draw handlers only draw: a frame shows one state of
/// the tree, and no handler of a change runs within a frame, so that painting never leads back
/// into the events, layout, scrolling and animations that a change sets off.
#pragma once

namespace gfx {

/// Marks a display's objects as being painted, for as long as it lives.
class PaintingScope {
public:
    PaintingScope();
    ~PaintingScope();
    PaintingScope(const PaintingScope&) = delete;
};

/// Fails the library's check while a display paints. `what` names the change, as "restyled".
void refuse_while_painting(const char* what);

}  // namespace gfx
