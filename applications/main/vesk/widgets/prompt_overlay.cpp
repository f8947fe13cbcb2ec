/*
 * Plays a wave of light in rounds and moves a target widget along with it. A repeating LVGL
 * animation counts the seconds of a round; one second starts the wave, a later one calls the
 * user's callback. Each frame the player reports sets the target's offset, unless Start is held
 * down. A press stops the rounds and pins the target, and the release starts the rounds from the
 * beginning.
 */
#include "applications/main/vesk/widgets/prompt_overlay.h"

#include "applications/main/vesk/widgets/drawing.h"
#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/invitation_wave.h"
#include "applications/services/input/input.h"

namespace {

constexpr int32_t kPressedDipPx = 2;

// The seconds of one round.
constexpr int32_t kWaveSecond = 1;
constexpr int32_t kCallbackSecond = 2;
// Also the end value of the counting animation: 0 to 3 over 3000 ms gives one step a second.
constexpr int32_t kRoundSeconds = 3;

}  // namespace

struct PromptOverlay : AnimPlayer {
    PromptOverlay() {
        // Additive blending lets dark pixels of the wave leave the picture below as it is.
        widget_set_blend_mode(this, WidgetBlendModeAdditive);
        // The prompt works without its wave, and a crossed box would lie over the text.
        if (!anim_player_set_source(this, kInvitationWavePath))
            anim_player_set_source(this, nullptr);
        frame_callback = daxo::bind<&PromptOverlay::on_frame>(this);
        start_prompting();
    }

    bool on_input(const InputEvent& event) {
        if (event.key != InputKeyStart) return false;
        // Other event types of Start, such as Short, are left for someone else to handle.
        if (event.type != InputTypePress && event.type != InputTypeRelease) return false;

        is_pressed_ = event.type == InputTypePress;
        // Done on the release too, so that there is never a second count running beside the one
        // started below.
        stop_prompting();
        dip(is_pressed_ ? kPressedDipPx : 0);
        if (is_pressed_) {
            set_section(AnimFilePlayFlagNone, "idle");
        } else {
            start_prompting();
        }
        return true;
    }

    Widget* target = nullptr;
    daxo::Callback<void()> callback;

private:
    void start_prompting() {
        set_section(AnimFilePlayFlagNone, "default");
        lv_anim_t rounds;
        lv_anim_init(&rounds);
        lv_anim_set_var(&rounds, this);
        lv_anim_set_exec_cb(&rounds, apply_method<&PromptOverlay::on_second>);
        lv_anim_set_values(&rounds, 0, kRoundSeconds);
        lv_anim_set_duration(&rounds, kRoundSeconds * 1000);
        lv_anim_set_repeat_count(&rounds, LV_ANIM_REPEAT_INFINITE);
        lv_anim_set_early_apply(&rounds, false);
        // Delays the first round only. The wave is a further second into the round, so it comes
        // about 2 s after a start, the callback after about 3 s, and both then repeat every 3 s.
        lv_anim_set_delay(&rounds, 1000);
        lv_anim_start(&rounds);
    }

    // Matches both the object and the exec callback, so other animations on this object go on.
    void stop_prompting() { lv_anim_delete(this, apply_method<&PromptOverlay::on_second>); }

    void on_second(int32_t second) {
        if (second == kWaveSecond) {
            set_section(AnimFilePlayFlagNone, "default");
            start();
        } else if (second == kCallbackSecond && callback) {
            callback();
        }
    }

    void on_frame(AnimPlayer*, const AnimFileFrameInfo* info) {
        // The depth comes from the index of the frame, not from a clock, which keeps the target in
        // step with the wave. While Start is held, frames must not undo the pressed offset.
        if (!is_pressed_) dip(invitation_wave_dip_px(info->index));
    }

    void dip(int32_t depth_px) {
        // There is no target until one is set, and the rounds already run from construction.
        if (target) lv_obj_set_style_translate_y(target, depth_px, LV_PART_MAIN);
    }

    bool is_pressed_ = false;
};

constinit const lv_obj_class_t prompt_overlay_lvgl_class = widget_class<PromptOverlay>({
    .base_class = &anim_player_lvgl_class,
    .name = "widget-prompt-overlay",
});

PromptOverlay* prompt_overlay_alloc(Widget* parent) {
    return widget_create<PromptOverlay>(prompt_overlay_lvgl_class, parent);
}

void prompt_overlay_free(PromptOverlay* overlay) {
    widget_free(overlay);
}

Widget* prompt_overlay_get_base(PromptOverlay* overlay) {
    return required(overlay);
}

void prompt_overlay_set_animation_target(PromptOverlay* overlay, Widget* target) {
    required(overlay)->target = required(target);
}

void prompt_overlay_set_callback(PromptOverlay* overlay, PromptOverlayCallback callback,
                                 void* context) {
    required(overlay)->callback = {callback, context};
}
