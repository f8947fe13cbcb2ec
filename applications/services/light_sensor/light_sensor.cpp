#include "applications/services/light_sensor/light_sensor.h"

#include "applications/services/light_sensor/light_sensor_data.h"
#include "applications/services/power/power.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_light_sensor.h"

namespace {

constexpr char kTag[] = "LightSensor";
constexpr daxo::Milliseconds kPeriod = 1s;

/// Until its first measurement is done, the sensor reports darkness.
constexpr daxo::Milliseconds kFirstMeasurement = 110ms;

constexpr DaxoHalI2cBusHandle* kBus = &daxo_hal_i2c_handle_1;

}  // namespace

struct LightSensor {
    LightSensor() {
        is_alive_ = start_sensor();
        state_.set(data_.state());
        if (is_alive_) {
            timer_.start(kPeriod);
        } else {
            DAXO_LOG_E(kTag, "Failed to initialize light sensor");
        }
    }

    void run() { loop_.run(); }

    bool is_alive() const { return is_alive_; }
    DaxoState* state() const { return state_.handle(); }

private:
    bool start_sensor() {
        if (!daxo_hal_light_sensor_init(kBus)) return false;
        daxo_delay_ms(kFirstMeasurement.count());
        LightSensorData first;
        for (size_t count = 0; count < LightSensorData::kReadings; ++count) {
            if (!measure(first)) return false;
        }
        data_ = first;
        return true;
    }

    static bool measure(LightSensorData& data) {
        float lux;
        if (!daxo_hal_light_sensor_read_lux(kBus, &lux)) return false;
        data.add(lux);
        return true;
    }

    void on_timer() {
        if (measure(data_)) {
            state_.set(data_.state());
        } else {
            DAXO_LOG_E(kTag, "Failed to read light sensor");
        }
    }

    daxo::Record<Power> power_{RECORD_POWER};  // Only to start after it.
    daxo::EventLoop loop_;
    daxo::LoopTimer timer_{loop_, daxo::bind<&LightSensor::on_timer>(this),
                           DaxoEventLoopTimerTypePeriodic};
    daxo::State<LightSensorState> state_;
    LightSensorData data_;
    bool is_alive_;
};

DaxoState* light_sensor_get_state(LightSensor* instance) {
    daxo_check(instance);
    return instance->state();
}

bool light_sensor_get_raw_data(LightSensor* instance, LightSensorLightWavelength wavelength,
                               uint16_t* raw) {
    daxo_check(instance && raw);
    if (!instance->is_alive()) return false;
    switch (wavelength) {
    case LightSensorLightWavelength600nm:
        return daxo_hal_light_sensor_read_raw(kBus, DaxoHalLightSensorLightWavelength600nm, raw);
    case LightSensorLightWavelength840nm:
        return daxo_hal_light_sensor_read_raw(kBus, DaxoHalLightSensorLightWavelength840nm, raw);
    }
    return false;
}

bool light_sensor_sleep(LightSensor* instance, bool sleep) {
    daxo_check(instance);
    return daxo_hal_light_sensor_sleep(kBus, sleep);
}

int32_t light_sensor_srv(void*) {
    auto* instance = new LightSensor;
    daxo_record_create(RECORD_LIGHT_SENSOR, instance);
    instance->run();
    return 0;
}
