#pragma once

namespace gfx {

/// Moves every animation on to the present moment.
void step_animations();

}  // namespace gfx
