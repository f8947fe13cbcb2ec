#include "applications/services/status_lights/status_lights.h"

#include <algorithm>

#include "applications/services/intercom/intercom.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "StatusLights";
constexpr daxo::Milliseconds kTimeout = 5s;
constexpr uint8_t kFullBrightness = 100;

enum StatusLightsCommandId : uint8_t {
    StatusLightsCommandIdRunPreset,
    StatusLightsCommandIdSetBrightness,
};

/// A record of the link. Nothing comes back.
struct StatusLightsCommand {
    StatusLightsCommandId id;
    uint8_t value;  ///< The preset, or the brightness.
    Color color;    ///< Zeros with a brightness.
};
static_assert(sizeof(StatusLightsCommand) == 6);

}  // namespace

struct StatusLights {
    void run() { loop_.run(); }

    StatusLightsStatus request(const StatusLightsCommand& command) {
        if (!slot_.acquire(kTimeout)) {
            DAXO_LOG_E(kTag, "Request timed out");
            return StatusLightsStatusTimeout;
        }
        const daxo::Finally release{[this] { slot_.release(); }};
        return requests_.call([&] { return send(command); });
    }

private:
    StatusLightsStatus send(const StatusLightsCommand& command) {
        if (daxo::read_state<IntercomStatus>(link_state_) != IntercomStatusOk) {
            return StatusLightsStatusError;
        }
        const size_t sent = intercom_tx(channel_, &command, sizeof command, kTimeout.count());
        return sent == sizeof command ? StatusLightsStatusOk : StatusLightsStatusTimeout;
    }

    void on_link_status(IntercomStatus status) {
        if (status == IntercomStatusUnknown || std::exchange(handshake_ended_, true)) return;
        if (status == IntercomStatusOk) {
            channel_ =
                intercom_channel_open(intercom_, IntercomChannelIdStatusLights, nullptr, nullptr);
        }
        slot_.release();
    }

    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    DaxoState* const link_state_ = intercom_get_state(intercom_);
    IntercomChannel* channel_ = nullptr;
    bool handshake_ended_ = false;
    daxo::Semaphore slot_;  ///< A caller's turn. The first comes when the handshake has ended.

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, 1};
    daxo::Mailbox<IntercomStatus> link_status_{
        loop_, daxo::bind<&StatusLights::on_link_status>(this), daxo::kKeepNewest};
    daxo::Subscription<IntercomStatus> link_subscription_{link_state_, link_status_};
};

StatusLightsStatus status_lights_run_preset(StatusLights* instance, StatusLightsPreset preset,
                                            Color color) {
    daxo_check(instance && preset < StatusLightsPresetsCount);
    return instance->request({StatusLightsCommandIdRunPreset, preset, color});
}

StatusLightsStatus status_lights_set_brightness(StatusLights* instance,
                                                StatusLightsBrightness brightness) {
    daxo_check(instance);
    return instance->request(
        {StatusLightsCommandIdSetBrightness, std::min(brightness.val, kFullBrightness), {}});
}

int32_t status_lights_srv(void*) {
    auto* instance = new StatusLights;
    daxo_record_create(RECORD_STATUS_LIGHTS, instance);
    instance->run();
    return 0;
}
