#include "applications/services/low_power/low_power.h"

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "LowPower";
constexpr uint32_t kQueueSize = 16;
constexpr daxo::Milliseconds kPostTimeout = 1s;

}  // namespace

struct LowPower {
    enum class Request : uint8_t { Lock, Unlock };

    [[noreturn]] void run() {
        for (;;) serve(*requests_.take());
    }

    void post(Request request) {
        if (!requests_.put(request, kPostTimeout)) {
            DAXO_LOG_E(kTag, "Service is not responding, dropping request");
        }
    }

private:
    void serve(Request request) {
        const bool was_asleep = lock_count_ == 0;
        if (request == Request::Lock) {
            ++lock_count_;
        } else if (lock_count_ > 0) {
            --lock_count_;
        }
        const bool asleep = lock_count_ == 0;
        if (asleep != was_asleep) set_asleep(asleep);
    }

    void set_asleep(bool asleep) {
        DAXO_LOG_D(kTag, "%s", asleep ? "Sleeping" : "Awake");
        front_display_sleep_mode(front_display_, asleep);
        back_display_sleep_mode(back_display_, asleep);
        light_sensor_sleep(light_sensor_, asleep);
    }

    daxo::Record<LightSensor> light_sensor_{RECORD_LIGHT_SENSOR};
    daxo::Record<BackDisplaySrv> back_display_{RECORD_BACK_DISPLAY};
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    daxo::Queue<Request> requests_{kQueueSize};
    uint32_t lock_count_ = 1;
};

void low_power_lock(LowPower* instance) {
    daxo_check(instance);
    instance->post(LowPower::Request::Lock);
}

void low_power_unlock(LowPower* instance) {
    daxo_check(instance);
    instance->post(LowPower::Request::Unlock);
}

int32_t low_power_srv(void*) {
    auto* instance = new LowPower;
    daxo_record_create(RECORD_LOW_POWER, instance);
    instance->run();
}
