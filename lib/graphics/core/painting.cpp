#include "lib/graphics/core/painting.h"

#include "lib/graphics/api/system.h"

namespace {

/// One display paints at a time, on the thread that runs the library.
constinit bool painting = false;

}  // namespace

gfx::PaintingScope::PaintingScope() {
    painting = true;
}

gfx::PaintingScope::~PaintingScope() {
    painting = false;
}

void gfx::refuse_while_painting(const char* what) {
    if (!painting) return;
    LV_LOG_ERROR("An object was %s while its display painted", what);
    LV_ASSERT_MSG(false, "object changed while painting");
}
