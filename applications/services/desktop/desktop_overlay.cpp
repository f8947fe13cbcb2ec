#include "applications/services/desktop/desktop_overlay.h"

#include "applications/services/gui/widget_class.h"

namespace {

constexpr char kMaskPath[] =
    "/ext/apps_assets/desktop/animations/horizontal_mask_transition_72x16.anim";
constexpr uint32_t kFadeMs = 100;

void set_background_opacity(void* widget, int32_t opacity) {
    lv_obj_set_style_bg_opa(static_cast<Widget*>(widget), opacity, LV_PART_MAIN);
}

// After an error too, or a mask that cannot be read would cover the app for good. The mask is
// read again for the next wipe: between switches its decoder and picture would only hold heap.
void hide_when_over(AnimPlayer* mask, const AnimFileFrameInfo* frame, void*) {
    if (!(frame->flags & (AnimFileFrameFlagFinished | AnimFileFrameFlagError))) return;
    widget_set_visible(anim_player_get_base(mask), false);
    anim_player_set_source(mask, nullptr);
}

}  // namespace

DesktopOverlay::DesktopOverlay() {
    const GuiLock lock{gui_};
    Widget* root = gui_get_root(gui_, GuiLayerIdSystem, GuiDisplayIdFront);

    fade_out_ = widget_alloc(root);
    widget_set_background_color(fade_out_, color_hex_to_rgb(0x000000));
    widget_set_visible(fade_out_, false);

    mask_ = anim_player_alloc(root);
    anim_player_set_frame_callback(mask_, hide_when_over, nullptr);
    widget_set_blend_mode(anim_player_get_base(mask_), WidgetBlendModeMultiply);
    widget_set_visible(anim_player_get_base(mask_), false);
}

void DesktopOverlay::show() {
    const GuiLock lock{gui_};
    widget_set_visible(fade_out_, true);
    lv_anim_t fade;
    lv_anim_init(&fade);
    lv_anim_set_var(&fade, fade_out_);
    lv_anim_set_exec_cb(&fade, set_background_opacity);
    lv_anim_set_path_cb(&fade, lv_anim_path_ease_in_out);
    lv_anim_set_values(&fade, LV_OPA_TRANSP, LV_OPA_COVER);
    lv_anim_set_duration(&fade, kFadeMs);
    lv_anim_start(&fade);
    is_shown_ = true;
}

void DesktopOverlay::hide(DesktopOverlayTransitionType transition) {
    const GuiLock lock{gui_};
    widget_set_visible(fade_out_, false);
    is_shown_ = false;
    if (transition == DesktopOverlayTransitionTypeNone) return;

    const char* section =
        transition == DesktopOverlayTransitionTypeUp ? "right_to_left" : "left_to_right";
    if (!anim_player_set_source(mask_, kMaskPath) ||
        !anim_player_set_section(mask_, AnimFilePlayFlagNone, section)) {
        anim_player_set_source(mask_, nullptr);
        return;
    }
    widget_set_visible(anim_player_get_base(mask_), true);
    anim_player_start(mask_);
}
