/*
 * Wraps the brightness control service in a small handle-based interface. The model caches neither
 * mode nor level: getters read the service's state at each call, and setters hand the request
 * straight on. A callback, if set, is fed by a subscription that exists just as long as the
 * callback does.
 */
#include "applications/settings/brightness_settings/brightness_model.h"

#include <optional>

#include "applications/services/brightness_control/brightness_control.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/record.h"

namespace {

// Indexed by BrightnessMode, so the order must follow that enum.
constexpr const char* kModeNames[BrightnessModesCount] = {"Manual", "Auto"};

// Any mode of the service other than automatic counts as manual.
BrightnessMode mode_of(const BrightnessControlState& state) {
    return state.mode == BrightnessControlBrightnessModeAuto ? BrightnessModeAuto
                                                             : BrightnessModeManual;
}

}  // namespace

struct BrightnessModel {
    BrightnessControlState state() const {
        return daxo::read_state<BrightnessControlState>(brightness_control_get_state(ctrl));
    }

    void on_state(const BrightnessControlState& state) {
        // Needs no null check, because brightness_model_set_callback() subscribes only when there
        // is a callback.
        callback(mode_of(state), state.brightness_setting, context);
    }

    daxo::Record<BrightnessControl> ctrl{RECORD_BRIGHTNESS_CONTROL};
    BrightnessModelCallback callback = nullptr;
    void* context = nullptr;
    // Declared last and so destroyed first: the subscription ends before the callback fields and
    // the service record go.
    std::optional<daxo::Subscription<BrightnessControlState>> state_sub;
};

BrightnessModel* brightness_model_alloc() {
    return new BrightnessModel;
}

void brightness_model_free(BrightnessModel* model) {
    daxo_check(model);
    delete model;
}

BrightnessMode brightness_model_get_mode(BrightnessModel* model) {
    daxo_check(model);
    return mode_of(model->state());
}

uint8_t brightness_model_get(BrightnessModel* model) {
    daxo_check(model);
    return model->state().brightness_setting;
}

void brightness_model_set_auto_mode(BrightnessModel* model) {
    daxo_check(model);
    brightness_control_set_auto_brightness(model->ctrl);
}

void brightness_model_set(BrightnessModel* model, uint8_t level) {
    daxo_check(model);
    // The level is passed on as it is; keeping it within 0 to 100 is not done here.
    brightness_control_set_manual_brightness(model->ctrl, level);
}

void brightness_model_format(BrightnessModel* model, DaxoString* text) {
    daxo_check(model && text);
    // One read serves both mode and level, so the text cannot mix two states. A manual level of 50
    // gives "50%".
    const BrightnessControlState state = model->state();
    if (mode_of(state) == BrightnessModeAuto) {
        daxo_string_set_str(text, "Auto");
    } else {
        daxo_string_printf(text, "%hhu%%", state.brightness_setting);
    }
}

void brightness_model_set_callback(BrightnessModel* model, BrightnessModelCallback callback,
                                   void* context) {
    daxo_check(model);
    // The old subscription ends before the fields change, and the new one starts after they are
    // set, so on_state() does not meet a new callback with an old context.
    model->state_sub.reset();
    model->callback = callback;
    model->context = context;
    if (callback) {
        model->state_sub.emplace(brightness_control_get_state(model->ctrl),
                                 daxo::bind<&BrightnessModel::on_state>(model));
    }
}

const char* brightness_model_mode_name(BrightnessMode mode) {
    // BrightnessModesCount is a count, not a mode, and would read past the end of the table.
    daxo_check(mode < BrightnessModesCount);
    return kModeNames[mode];
}
