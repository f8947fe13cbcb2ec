/*
 * Covers the front with a blurred, dimmed still of the display, a "PAUSED" sign that drops in with
 * a blinking icon, and a flash on top. The widget is built once and stays hidden; `show` takes a
 * new still and restarts the motion, and `hide` fades the whole widget out before hiding it. Both
 * first stop the animations of the previous call, so they can follow each other at any moment.
 */
#include "applications/main/vesk/widgets/pause_overlay.h"

#include "applications/main/vesk/widgets/drawing.h"
#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/snap_image.h"

namespace {

constexpr char kIconPath[] = "/ext/apps_assets/vesk/images/pause_5x5.image";
constexpr char kFlashPath[] = "/ext/apps_assets/vesk/animations/transition_pause_72x16.anim";
// Where the sign rests, as an offset from the centre. The alignment and the end of the drop share
// it.
constexpr int32_t kSignYPx = -1;

}  // namespace

struct PauseOverlay : Widget {
    PauseOverlay() {
        snap_image_set_effect(snap_, SnapImageEffectBlur, 255);
        snap_image_set_effect(snap_, SnapImageEffectDim, 160);

        make_flex_row(sign_);
        lv_obj_set_style_pad_column(sign_, 4, LV_PART_MAIN);
        lv_obj_align(sign_, LV_ALIGN_CENTER, 0, kSignYPx);
        show_image(icon_, kIconPath);
        make_white_label(sign_, "PAUSED");

        anim_player_set_source(flash_, kFlashPath);
        // Holds the flash until `show` starts it.
        flash_->pause();
        // Black parts of the flash add nothing, so the sign and the still remain visible through
        // them.
        widget_set_blend_mode(flash_, WidgetBlendModeAdditive);
        widget_set_visible(this, false);
    }

    void show() {
        // A fade left over from `hide` would otherwise hide the overlay again when it completed.
        stop_animations();
        // Taken before the overlay is made visible below, so that a show from the hidden state
        // captures the scene and not the cover.
        snap_image_capture_display(snap_);
        blink_icon();
        drop_sign();
        // The last `hide` may have left the overlay transparent.
        apply_opacity(this, LV_OPA_COVER);
        flash_->set_section(AnimFilePlayFlagNone, "default");
        flash_->start();
        widget_set_visible(this, true);
    }

    void hide() {
        stop_animations();
        lv_anim_t fade;
        lv_anim_init(&fade);
        lv_anim_set_var(&fade, this);
        lv_anim_set_exec_cb(&fade, apply_opacity);
        lv_anim_set_user_data(&fade, this);
        // The overlay stays visible until the fade is over. Deleting the animation earlier does
        // not call this, which lets `show` interrupt a fade.
        lv_anim_set_completed_cb(&fade, [](lv_anim_t* anim) {
            widget_set_visible(static_cast<Widget*>(lv_anim_get_user_data(anim)), false);
        });
        lv_anim_set_path_cb(&fade, lv_anim_path_ease_in_out);
        lv_anim_set_values(&fade, LV_OPA_COVER, LV_OPA_TRANSP);
        lv_anim_set_duration(&fade, 200);
        lv_anim_start(&fade);
    }

private:
    // A null callback matches every animation of the object. Properties stay at the value they had
    // reached, so `show` has to reset them.
    void stop_animations() {
        lv_anim_delete(this, nullptr);
        lv_anim_delete(sign_, nullptr);
        lv_anim_delete(icon_, nullptr);
    }

    // After 416 ms the icon fades out for 666 ms and back in for 666 ms, and repeats this until
    // `stop_animations`.
    void blink_icon() {
        lv_anim_t blink;
        lv_anim_init(&blink);
        lv_anim_set_var(&blink, icon_);
        lv_anim_set_exec_cb(&blink, apply_opacity);
        lv_anim_set_path_cb(&blink, lv_anim_path_ease_in_out);
        lv_anim_set_values(&blink, LV_OPA_COVER, LV_OPA_TRANSP);
        lv_anim_set_duration(&blink, 666);
        lv_anim_set_reverse_duration(&blink, 666);
        lv_anim_set_repeat_count(&blink, LV_ANIM_REPEAT_INFINITE);
        lv_anim_set_delay(&blink, 416);
        lv_anim_start(&blink);
    }

    void drop_sign() {
        // Hidden during the 83 ms delay and revealed by the start callback, which LVGL calls once
        // the delay is over. If `hide` comes sooner, the sign does not appear in that pause.
        lv_obj_add_flag(sign_, LV_OBJ_FLAG_HIDDEN);
        lv_anim_t drop;
        lv_anim_init(&drop);
        lv_anim_set_var(&drop, sign_);
        lv_anim_set_exec_cb(&drop, apply_y);
        lv_anim_set_user_data(&drop, sign_);
        lv_anim_set_start_cb(&drop, [](lv_anim_t* anim) {
            lv_obj_remove_flag(static_cast<lv_obj_t*>(lv_anim_get_user_data(anim)),
                               LV_OBJ_FLAG_HIDDEN);
        });
        lv_anim_set_path_cb(&drop, lv_anim_path_custom_bezier3);
        // In units of 1/1024, the control points are about (0.6, 0) and (0.3, 3); the 3 carries
        // the curve beyond its end value before it settles.
        lv_anim_set_bezier3_param(&drop, 614, 0, 307, 3072);  // Overshoots.
        // From -4 to -1: the sign moves 3 px down to its resting place.
        lv_anim_set_values(&drop, kSignYPx - 3, kSignYPx);
        lv_anim_set_duration(&drop, 333);
        lv_anim_set_delay(&drop, 83);
        lv_anim_start(&drop);
    }

    // The order of these members is the order of creation, and so of drawing: the still at the
    // back, then the sign, then the flash. The icon needs `sign_` as its parent, and it precedes
    // the text in the row because the constructor adds the text later.
    SnapImage* snap_ = snap_image_alloc(this);
    lv_obj_t* sign_ = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* icon_ = lv_image_create(sign_);
    AnimPlayer* flash_ = anim_player_alloc(this);
};

constinit const lv_obj_class_t pause_overlay_lvgl_class = widget_class<PauseOverlay>({
    .name = "widget-pause-overlay",
});

PauseOverlay* pause_overlay_alloc(Widget* parent) {
    return widget_create<PauseOverlay>(pause_overlay_lvgl_class, parent);
}

void pause_overlay_free(PauseOverlay* overlay) {
    widget_free(overlay);
}

Widget* pause_overlay_get_base(PauseOverlay* overlay) {
    return required(overlay);
}

void pause_overlay_show(PauseOverlay* overlay, bool show) {
    daxo_check(overlay);
    show ? overlay->show() : overlay->hide();
}
