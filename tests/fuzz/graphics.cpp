// What the graphics' memory and image code stands on, for one thread with no displays drawn: its
// lock is always free, and nothing renders.
#include "applications/services/gui/gui.h"
#include "lib/daxo/core/check.h"
#include "lib/graphics/api/system.h"
#include "lib/graphics/render/task.h"

namespace {

// The displays' sizes, as the GUI service declares them.
constexpr GuiDisplayParameters kDisplays[GuiDisplayIdMax] = {
    {72, 16, 24, 72 * 16 * 3},
    {160, 80, 8, 160 * 80},
};

}  // namespace

const GuiDisplayParameters* gui_display_get_parameters(GuiDisplayId display_id) {
    daxo_check(display_id < GuiDisplayIdMax);
    return &kDisplays[display_id];
}

lv_result_t lv_mutex_init(lv_mutex_t*) {
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_lock(lv_mutex_t*) {
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_unlock(lv_mutex_t*) {
    return LV_RESULT_OK;
}

void gfx::start_render_thread() {
    daxo_crash("a parser started the renderer");
}
