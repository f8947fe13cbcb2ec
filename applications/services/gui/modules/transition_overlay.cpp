#include "applications/services/gui/modules/transition_overlay.h"

#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/snap_image.h"

namespace {

constexpr int32_t kPressDepthPx = 3;

constexpr lv_blend_mode_t kBlendModes[TransitionOverlayBlendModeMax] = {
    LV_BLEND_MODE_NORMAL,
    LV_BLEND_MODE_MULTIPLY,
    LV_BLEND_MODE_ADDITIVE,
};

}  // namespace

struct TransitionOverlay : Widget {
    TransitionOverlay() {
        lv_obj_set_size(color, lv_pct(100), lv_pct(100));
        widget_set_visible(this, false);
    }

    void show() {
        lv_anim_delete(this, nullptr);
        mask->pause();
        mask->set_section(AnimFilePlayFlagNone, "default");
        if (pressed) lv_obj_set_pos(pressed, 0, 0);
        lv_obj_set_pos(frozen(), 0, 0);

        snap_image_capture_display(snap);
        widget_set_visible(frozen(), true);  // A transition that was cut short may have hidden it.
        lv_obj_add_flag(color, LV_OBJ_FLAG_HIDDEN);
        widget_set_visible(mask, false);
        widget_set_visible(this, true);
    }

    void start() {
        daxo_check(preset.blend_mode < TransitionOverlayBlendModeMax);
        const bool is_mask = preset.type == TransitionOverlayTypeMask;
        daxo_check(!is_mask || preset.blend_mode != TransitionOverlayBlendModeNormal);

        lv_obj_t* cover = is_mask ? mask : color;
        lv_obj_set_style_blend_mode(cover, kBlendModes[preset.blend_mode], LV_PART_MAIN);
        lv_obj_remove_flag(cover, LV_OBJ_FLAG_HIDDEN);
        if (is_mask) mask->start();

        // A mask keeps its own time; for it this only marks the middle and the end.
        lv_anim_t fade =
            there_and_back<&TransitionOverlay::set_cover>(LV_OPA_COVER, preset.timings.out_ms);
        lv_anim_set_path_cb(&fade, is_mask ? lv_anim_path_linear : lv_anim_path_ease_in_out);
        lv_anim_set_user_data(&fade, this);
        lv_anim_set_completed_cb(&fade, [](lv_anim_t* anim) {
            static_cast<TransitionOverlay*>(lv_anim_get_user_data(anim))->finish();
        });
        lv_anim_start(&fade);

        if (preset.effect != TransitionOverlayEffectPress) return;
        lv_anim_t press =
            there_and_back<&TransitionOverlay::set_depth>(kPressDepthPx, preset.timings.in_ms);
        lv_anim_set_path_cb(&press, lv_anim_path_ease_in);
        lv_anim_start(&press);
    }

    SnapImage* snap = snap_image_alloc(this);
    lv_obj_t* color = lv_obj_create(this);
    AnimPlayer* mask = anim_player_alloc(this);
    Widget* pressed = nullptr;
    TransitionOverlayPreset preset{};

private:
    Widget* frozen() const { return snap_image_get_base(snap); }

    template <auto Apply>
    lv_anim_t there_and_back(int32_t peak, uint32_t back_ms) {
        lv_anim_t anim;
        lv_anim_init(&anim);
        lv_anim_set_var(&anim, this);
        lv_anim_set_exec_cb(&anim, [](void* self, int32_t value) {
            (static_cast<TransitionOverlay*>(self)->*Apply)(value);
        });
        lv_anim_set_values(&anim, 0, peak);
        lv_anim_set_duration(&anim, preset.timings.in_ms);
        lv_anim_set_reverse_duration(&anim, back_ms);
        return anim;
    }

    void set_cover(int32_t opacity) {
        lv_obj_set_style_bg_opa(color, lv_opa_t(opacity), LV_PART_MAIN);
        if (opacity == LV_OPA_COVER) widget_set_visible(frozen(), false);
    }

    void set_depth(int32_t depth) {
        lv_obj_set_y(frozen(), depth);
        if (pressed) lv_obj_set_y(pressed, depth);
    }

    void finish() {
        mask->pause();
        widget_set_visible(this, false);
    }
};

constinit const lv_obj_class_t transition_overlay_lvgl_class =
    widget_class<TransitionOverlay>({.name = "widget-transition-overlay"});

TransitionOverlay* transition_overlay_alloc(Widget* parent) {
    return widget_create<TransitionOverlay>(transition_overlay_lvgl_class, parent);
}

void transition_overlay_free(TransitionOverlay* overlay) {
    widget_free(overlay);
}

Widget* transition_overlay_get_base(TransitionOverlay* overlay) {
    return required(overlay);
}

void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset* preset) {
    daxo_check(overlay && preset && preset->type < TransitionOverlayTypeMax);
    overlay->preset = *preset;
    if (preset->type == TransitionOverlayTypeColor) {
        lv_obj_set_style_bg_color(overlay->color, to_lv_color(preset->mask.color), LV_PART_MAIN);
    } else {
        anim_player_set_source(overlay->mask, preset->mask.file_path);
        overlay->mask->pause();
        // A file loops when it is loaded, which may be after the overlay was shown.
        overlay->mask->set_section(AnimFilePlayFlagNone, "default");
    }
}

void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget) {
    required(overlay)->pressed = widget;
}

void transition_overlay_show(TransitionOverlay* overlay) {
    required(overlay)->show();
}

void transition_overlay_start(TransitionOverlay* overlay) {
    if (widget_is_visible(overlay)) overlay->start();
}
