/*
 * Turns one brightness between 0 and 1 into a hardware value for each of three outputs, through a
 * curve per output. The brightness comes from the light sensor in auto mode and from the saved
 * percentage in manual mode, and an override can replace it for a single output. Calls from other
 * threads are posted as requests, so once the service runs, the settings, overrides and light
 * level change only on its loop. The outputs are set after each change, and the state is published
 * when the common brightness or the setting is concerned.
 */
#include "applications/services/brightness_control/brightness_control.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/status_lights/status_lights.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kTag[] = "BrightCtrl";
constexpr uint32_t kQueueSize = 4;

/// From a brightness of 0 to 1 to an output's own scale. The larger `power`, the finer the steps at
/// the dark end.
struct BrightnessCurve {
    uint8_t min;
    uint8_t max;
    float power;

    // Takes 0 to 1 and returns `min` to `max`. For {5, 90, 0}, 0.5 gives 5 + 85 * 0.5 = 47.5,
    // rounded to 48. For {1, 71, 1}, the exponential bends 0.5 down to about 0.378, which gives
    // 27.
    uint8_t operator()(float brightness) const {
        // At a power of zero the exponential form would be 0 / 0, so its limit, the straight line,
        // takes over near there.
        const bool is_linear = fabsf(power) < 0.01f;
        const float t = is_linear ? brightness : (expf(power * brightness) - 1) / (expf(power) - 1);
        return static_cast<uint8_t>(roundf(min + (max - min) * t));
    }
};

// Indexed by `BrightnessControlModule`, so the rows must keep the order of that enum.
constexpr BrightnessCurve kCurves[BrightnessControlModuleMax] = {
    {1, 100, 0.5f},  // The matrix's brightness.
    {1, 71, 1.0f},   // The OLED's contrast.
    {5, 90, 0.0f},   // The status lights.
};

struct BrightnessSettingsV1 {
    BrightnessControlBrightnessMode mode;
    int brightness;
};

constexpr const char* kModeNames[] = {"auto", "manual"};
constexpr std::array kFields = {
    setting::enumeration("mode", &BrightnessSettingsV1::mode, kModeNames,
                         BrightnessControlBrightnessModeAuto),
    setting::integer("brightness", &BrightnessSettingsV1::brightness, 50,
                     setting::in_range<0, kMaxBrightness>),
};
constexpr auto kSettings = setting::root(kFields);

// Anything above 100 becomes 1.0. There is no lower bound, as the values come from a `uint8_t` or
// from a setting limited to 0 to 100.
constexpr float from_percent(int percent) {
    return static_cast<float>(std::min<int>(percent, kMaxBrightness)) / kMaxBrightness;
}

}  // namespace

struct BrightnessControl {
    // Runs before the record is created, so a client finds the outputs set and a state already
    // published.
    BrightnessControl() {
        setting_provider_load(provider_, &kSettings, &settings_);
        publish();
        apply();
    }

    void run() { loop_.run(); }
    DaxoState* state() const { return state_.handle(); }

    /// Without a brightness, the setting stays.
    void set_mode(BrightnessControlBrightnessMode mode, std::optional<uint8_t> brightness) {
        requests_.post([=, this] {
            settings_ = {mode, brightness ? *brightness : settings_.brightness};
            // The outputs change before the file is written, so storage does not delay the visible
            // effect.
            apply();
            setting_provider_save(provider_, &kSettings, &settings_);
            publish();
        });
    }

    // Neither saved nor published. An empty value returns the output to the common brightness.
    void set_override(BrightnessControlModule module, std::optional<float> brightness) {
        // Checked on the caller's thread, before the value is used as an index on the loop.
        daxo_check(module < BrightnessControlModuleMax);
        requests_.post([=, this] {
            overrides_[module] = brightness;
            apply();
        });
    }

private:
    bool is_auto() const { return settings_.mode == BrightnessControlBrightnessModeAuto; }

    // The common brightness from 0 to 1, before any override: a manual setting of 30 gives 0.3,
    // whatever the light.
    float effective() const {
        if (is_auto()) return static_cast<float>(light_level_) / kLightSensorMaxLevel;
        return from_percent(settings_.brightness);
    }

    // An override replaces the common brightness but still passes through the curve, so an
    // override of 0 puts the status lights at 5, not at 0.
    uint8_t output(BrightnessControlModule module) const {
        return kCurves[module](overrides_[module].value_or(effective()));
    }

    void apply() {
        DAXO_LOG_D(kTag, "Set brightness %.2f", double{effective()});
        front_display_set_brightness(front_, {output(BrightnessControlModuleFrontDisplay)});
        back_display_set_contrast(back_, {output(BrightnessControlModuleBackDisplay)});
        status_lights_set_brightness(lights_, {output(BrightnessControlModuleStatusLights)});
    }

    // The effective value is rounded, since going from a percentage to a fraction and back can end
    // just below the whole number.
    void publish() {
        state_.set({
            .mode = settings_.mode,
            .effective_brightness = static_cast<uint8_t>(roundf(effective() * kMaxBrightness)),
            .brightness_setting = static_cast<uint8_t>(settings_.brightness),
        });
    }

    void on_light(const LightSensorState& light) {
        if (light.level.val == light_level_) return;
        // Remembered in manual mode too, so that a switch to auto starts from the current level.
        light_level_ = light.level.val;
        DAXO_LOG_I(kTag, "Light sensor brightness: %hhu", light_level_);
        if (!is_auto()) return;
        apply();
        publish();
    }

    // Members are built in this order, which matters: the sensor comes before the level read from
    // it, and the loop before the requests and the mailbox that use it. The constructor's body
    // runs after them all.
    daxo::Record<FrontDisplaySrv> front_{RECORD_FRONT_DISPLAY};
    daxo::Record<BackDisplaySrv> back_{RECORD_BACK_DISPLAY};
    daxo::Record<StatusLights> lights_{RECORD_STATUS_LIGHTS};
    daxo::Record<LightSensor> sensor_{RECORD_LIGHT_SENSOR};

    SettingProvider* const provider_ = setting_provider_alloc("/data/config.json", 1, nullptr, 0);
    BrightnessSettingsV1 settings_{};
    std::optional<float> overrides_[BrightnessControlModuleMax];
    // Read up front, so that auto mode has a level before the first event of the sensor.
    uint8_t light_level_ =
        daxo::read_state<LightSensorState>(light_sensor_get_state(sensor_)).level.val;
    daxo::State<BrightnessControlState> state_;

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, kQueueSize};
    daxo::Mailbox<LightSensorState> light_{loop_, daxo::bind<&BrightnessControl::on_light>(this),
                                           daxo::kKeepNewest};
    daxo::Subscription<LightSensorState> subscription_{light_sensor_get_state(sensor_), light_};
};

void brightness_control_set_auto_brightness(BrightnessControl* instance) {
    daxo_check(instance);
    instance->set_mode(BrightnessControlBrightnessModeAuto, {});
}

void brightness_control_set_manual_brightness(BrightnessControl* instance, uint8_t brightness) {
    daxo_check(instance);
    // Capped here because the setting is saved and published as it stands, while `from_percent`
    // caps only the value it returns.
    instance->set_mode(BrightnessControlBrightnessModeManual, std::min(brightness, kMaxBrightness));
}

DaxoState* brightness_control_get_state(const BrightnessControl* instance) {
    daxo_check(instance);
    return instance->state();
}

void brightness_control_set_brightness_override(BrightnessControl* instance,
                                                BrightnessControlModule module, uint8_t override) {
    daxo_check(instance);
    instance->set_override(module, from_percent(override));
}

void brightness_control_reset_brightness_override(BrightnessControl* instance,
                                                  BrightnessControlModule module) {
    daxo_check(instance);
    instance->set_override(module, {});
}

int32_t brightness_control_srv(void*) {
    auto* instance = new BrightnessControl;
    daxo_record_create(RECORD_BRIGHTNESS_CONTROL, instance);
    instance->run();
    return 0;
}
