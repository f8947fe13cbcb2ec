/*
 * Draws a timer's state as a stack of layers described by a preset, optionally after a transition
 * animation. While a transition plays, it is the sole child; its finished frame replaces it with
 * the layers. Progress shifts one of these layers between two offsets. Each change of content
 * starts by deleting all children, so the pointer to the progress layer is reset with them.
 */
#include "applications/main/vesk/widgets/timer_indicator.h"

#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/image.h"

struct TimerIndicator : Widget {
    void set_preset(const TimerIndicatorPreset& preset,
                    const TimerIndicatorTransition* transition) {
        // Only the address is kept, and it is read again at the end of a transition and on each
        // progress update, so the preset must outlive its use here. It is stored before playing
        // because the finished frame applies it.
        preset_ = &preset;
        // A transition that cannot be played would never finish.
        if (!transition || !play(*transition)) apply_preset();
    }

    void set_progress(float progress) {
        // Null during a transition and for presets without a progress animation; the value is then
        // dropped, not remembered.
        if (!progress_) return;
        const auto& config = preset_->progress_config;
        const float offset =
            config.start_offset_px + (config.end_offset_px - config.start_offset_px) * progress;
        switch (config.direction) {
        case TimerIndicatorProgressDirectionHorizontal: progress_->set_offset(offset, 0); break;
        case TimerIndicatorProgressDirectionVertical: progress_->set_offset(0, offset); break;
        default: daxo_crash("Invalid TimerIndicatorProgressDirection value");
        }
    }

private:
    void clear() {
        lv_obj_clean(this);
        // The layer was deleted with the other children, and set_progress() must not reach it any
        // more.
        progress_ = nullptr;
    }

    bool play(const TimerIndicatorTransition& transition) {
        clear();
        AnimPlayer* player = anim_player_alloc(this);
        player->frame_callback = daxo::bind<&TimerIndicator::on_transition_frame>(this);
        // On false the player stays behind as a child, until apply_preset() clears it away.
        return anim_player_set_source(player, transition.anim_path) &&
               player->set_section(AnimFilePlayFlagNone, "default");
    }

    void on_transition_frame(AnimPlayer*, const AnimFileFrameInfo* info) {
        // Earlier frames need no action; the flag marks the one that ends the transition.
        if (info->flags & AnimFileFrameFlagFinished) apply_preset();
    }

    void apply_preset() {
        clear();
        // The order of creation is the order of drawing, from the bottom up. A null path leaves
        // its layer out.
        if (const char* path = preset_->background_config.anim_path) {
            add_player(path, AnimPlayerOptionNone);
        }
        if (const char* path = preset_->progress_config.anim_path) {
            progress_ = add_player(path, AnimPlayerOptionIntermediateInternalBuffer);
        }
        if (const char* path = preset_->progress_config.mask_path) {
            // Multiplying darkens what is already drawn below, so the mask must come after the
            // progress layer and before the foreground, which it is not to touch.
            widget_set_blend_mode(add_image(path), WidgetBlendModeMultiply);
        }
        if (const char* path = preset_->foreground_config.image_path) add_image(path);
        // Puts a new progress layer at its start offset. After a transition it stays there until
        // the next progress update.
        set_progress(0);
    }

    AnimPlayer* add_player(const char* path, AnimPlayerOption option) {
        AnimPlayer* player = anim_player_alloc(this);
        player->load(path, option);
        player->step();  // The display may be drawn before the player's first tick.
        return player;
    }

    Widget* add_image(const char* path) {
        Image* image = image_alloc(this);
        image_set_source(image, path);
        return image_get_base(image);
    }

    const TimerIndicatorPreset* preset_ = nullptr;
    AnimPlayer* progress_ = nullptr;
};

constinit const lv_obj_class_t timer_indicator_lvgl_class = widget_class<TimerIndicator>({
    .name = "widget-timer-indicator",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

TimerIndicator* timer_indicator_alloc(Widget* parent) {
    return widget_create<TimerIndicator>(timer_indicator_lvgl_class, parent);
}

void timer_indicator_free(TimerIndicator* indicator) {
    widget_free(indicator);
}

Widget* timer_indicator_get_base(TimerIndicator* indicator) {
    return required(indicator);
}

void timer_indicator_set_preset(TimerIndicator* indicator, const TimerIndicatorPreset* preset,
                                const TimerIndicatorTransition* transition) {
    // The preset is required, but a null transition is allowed and shows the preset at once.
    required(indicator)->set_preset(*required(preset), transition);
}

void timer_indicator_set_progress(TimerIndicator* indicator, float progress) {
    required(indicator)->set_progress(progress);
}

void timer_indicator_enable_animations(TimerIndicator* indicator, bool) {
    daxo_check(indicator);
}
