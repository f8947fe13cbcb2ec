#include "applications/services/matter/matter.h"

#include <cstring>

#include "applications/services/intercom/deadline.h"
#include "applications/services/intercom/intercom.h"
#include "applications/services/matter/certification.h"
#include "applications/services/power/power.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

constexpr char kTag[] = "Matter";

constexpr uint32_t kQueueSize = 4;
constexpr daxo::Milliseconds kLinkTimeout = 2s;
constexpr daxo::Milliseconds kTimeout = 5s;  ///< For room in the queue, to send, for an answer.
constexpr daxo::Milliseconds kRebootDelay = 2500ms;
constexpr uint32_t kCommissioningWindowS = 900;

/// What a board without a factory identity reports.
constexpr uint8_t kDefaultHardwareVersion = 4;
constexpr char kDefaultHardwareCode[] = "4.K22.B7.C2";

template <size_t Size>
void copy_text(char (&to)[Size], const char* from) {
    to[std::string_view{from, strnlen(from, Size - 1)}.copy(to, Size - 1)] = '\0';
}

bool await_link(Intercom* intercom) {
    daxo::Semaphore up;
    const auto on_status = [](const IntercomStatus& status, void* up) {
        if (status == IntercomStatusOk) static_cast<daxo::Semaphore*>(up)->release();
    };
    const daxo::Subscription<IntercomStatus> status{intercom_get_state(intercom), {on_status, &up}};
    return up.acquire(kLinkTimeout);
}

void reboot(void*) {
    power_reboot(daxo::Record<Power>{RECORD_POWER}, PowerRebootNormal);
}

}  // namespace

struct Matter : daxo::Pinned {
    Matter();

    void run() { loop_.run(); }

    /// Queues `request`, which returns a `MatterStatus` that only the log hears of.
    template <typename Request>
    MatterStatus post(const char* what, Request request) {
        const auto logged = [=] {
            const MatterStatus status = request();
            if (status != MatterStatusOk) DAXO_LOG_E(kTag, "Failed to %s: %d", what, status);
        };
        return requests_.post(logged, kTimeout) ? MatterStatusOk : MatterStatusTimeout;
    }

    /// Queues `request` and waits for its `MatterStatus`.
    template <typename Request>
    MatterStatus call(Request request) {
        daxo::Reply<MatterStatus> reply;
        if (!requests_.post([&] { reply.send(request()); }, kTimeout)) return MatterStatusTimeout;
        return reply.wait();
    }

    // The service thread.
    MatterStatus set_switch_state(MatterSwitchState state);
    MatterStatus set_startup_mode(MatterSwitchStartupMode mode);
    MatterStatus start_commissioning(MatterCommissioningInfo& info);
    MatterStatus factory_reset(MatterReboot mode);
    const MatterCommissionedFabrics& fabrics() const { return fabrics_; }

    // Any thread.
    daxo::Channel<MatterEvent> events;
    daxo::State<MatterSwitchState> switch_state;
    MatterCertificationConfig certification{};

private:
    MatterStatus init_backend();

    void begin_frame(MatterIntercomFrameType type);
    MatterStatus send_frame();
    MatterStatus send(MatterIntercomFrameType type, uint8_t value = 0);
    MatterStatus await_answer(MatterIntercomFrameType type);

    void on_record(const void* data, size_t size);
    void on_frame_waiting(DaxoEventLoopObject*);
    bool take_frame(daxo::Milliseconds timeout);
    bool handle_report();
    void on_switch_state(MatterSwitchState state);
    void on_commission_status(MatterCommissioningStatus status);

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, kQueueSize};
    daxo::Queue<MatterIntercomFrame> received_{kQueueSize};

    /// The frame being built or looked at. One is too large to pass around on the stack.
    MatterIntercomFrame frame_{};

    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    IntercomChannel* channel_ = nullptr;
    MatterCommissionedFabrics fabrics_{};
    MatterSwitchState last_sent_ = MatterSwitchStateUnknown;

    /// Not one of the loop's, which may be in a wait for an answer when the time comes.
    daxo::Owned<DaxoTimer, daxo_timer_free> reboot_timer_{
        daxo_timer_alloc(reboot, DaxoTimerTypeOnce, nullptr)};
};

Matter::Matter() {
    daxo_event_loop_subscribe_message_queue(loop_, received_, DaxoEventLoopEventIn,
                                            daxo::thunk<&Matter::on_frame_waiting>, this);
    if (matter_certification_read_config(&certification) != MatterStatusOk) {
        DAXO_LOG_E(kTag, "Failed to load certification config");
    }
    post("initialize the backend", [this] { return init_backend(); });
}

MatterStatus Matter::init_backend() {
    if (!await_link(intercom_)) return MatterStatusError;
    channel_ = intercom_channel_open(intercom_, IntercomChannelIdMatter,
                                     daxo::thunk<&Matter::on_record>, this);
    if (certification.actual == MatterCertificationTypeMax) return MatterStatusBadConfig;

    begin_frame(MatterIntercomFrameTypeInitialization);
    MatterInitialization& setup = frame_.initialization;
    const uint8_t version = daxo_hal_version_get_hw_version();
    setup.hardware_version_num = version ? version : kDefaultHardwareVersion;
    copy_text(setup.hardware_version_str,
              version ? daxo_hal_version_get_hw_version_code() : kDefaultHardwareCode);

    MatterStatus status = matter_certification_get_cd(certification.actual, &setup.cd);
    if (status == MatterStatusOk) status = send_frame();
    return status == MatterStatusOk ? await_answer(MatterIntercomFrameTypeBackendReady) : status;
}

MatterStatus Matter::set_switch_state(MatterSwitchState state) {
    // The report of the request before may still be on its way, and would then undo this one.
    const bool follows_other = last_sent_ != MatterSwitchStateUnknown && last_sent_ != state;
    if (state == switch_state.get() && !follows_other) return MatterStatusOk;
    last_sent_ = state;
    return send(MatterIntercomFrameTypeSwitchState, state);
}

MatterStatus Matter::set_startup_mode(MatterSwitchStartupMode mode) {
    return send(MatterIntercomFrameTypeSwitchStartupMode, mode);
}

MatterStatus Matter::start_commissioning(MatterCommissioningInfo& info) {
    MatterStatus status = send(MatterIntercomFrameTypeCommission);
    if (status == MatterStatusOk) status = await_answer(MatterIntercomFrameTypePairingCodes);
    if (status != MatterStatusOk) return status;
    if (!frame_.codes.success) {
        DAXO_LOG_E(kTag, "Failed to get pairing info");
        return MatterStatusUnprovisioned;
    }
    copy_text(info.qr_code, frame_.codes.qr_code);
    copy_text(info.manual_code, frame_.codes.manual_code);
    info.window_duration_s = kCommissioningWindowS;
    return MatterStatusOk;
}

MatterStatus Matter::factory_reset(MatterReboot mode) {
    const MatterStatus status = send(MatterIntercomFrameTypeReset);
    if (status == MatterStatusOk && mode == MatterRebootAutomatically) {
        events.publish({.type = MatterEventTypeWillReboot});
        daxo_timer_start(reboot_timer_, kRebootDelay.count());
    }
    return status;
}

// Sending

void Matter::begin_frame(MatterIntercomFrameType type) {
    std::memset(&frame_, 0, sizeof frame_);
    frame_.type = type;
}

MatterStatus Matter::send_frame() {
    if (!channel_) return MatterStatusError;
    const size_t sent = intercom_tx(channel_, &frame_, sizeof frame_, kTimeout.count());
    return sent == sizeof frame_ ? MatterStatusOk : MatterStatusTimeout;
}

MatterStatus Matter::send(MatterIntercomFrameType type, uint8_t value) {
    begin_frame(type);
    frame_.value = value;
    return send_frame();
}

/// Leaves the answer in `frame_`. Reports are handled on the way; anything else is an error.
MatterStatus Matter::await_answer(MatterIntercomFrameType type) {
    const intercom::Deadline deadline{kTimeout};
    while (!deadline.passed() && take_frame(deadline.left())) {
        if (frame_.type == type) return MatterStatusOk;
        if (!handle_report()) return MatterStatusError;
    }
    return MatterStatusTimeout;
}

// Receiving

void Matter::on_record(const void* data, size_t size) {
    if (size != sizeof(MatterIntercomFrame)) return DAXO_LOG_E(kTag, "Wrong frame size %zu", size);
    if (daxo_message_queue_put(received_, data, 0) != DaxoStatusOk) {
        DAXO_LOG_W(kTag, "Dropping frame");
    }
}

void Matter::on_frame_waiting(DaxoEventLoopObject*) {
    if (take_frame(0ms)) handle_report();
}

bool Matter::take_frame(daxo::Milliseconds timeout) {
    return daxo_message_queue_get(received_, &frame_, timeout.count()) == DaxoStatusOk;
}

/// False unless `frame_` is of a type that the co-processor sends unasked.
bool Matter::handle_report() {
    switch (frame_.type) {
    case MatterIntercomFrameTypeSwitchState:
        on_switch_state(MatterSwitchState{frame_.value});
        return true;
    case MatterIntercomFrameTypeCommissionStatus:
        on_commission_status(MatterCommissioningStatus{frame_.value});
        return true;
    case MatterIntercomFrameTypeFabricCountUpdate:
        fabrics_.count = frame_.value;
        events.publish({.type = MatterEventTypeFabricCountChanged, .fabric_count = fabrics_.count});
        return true;
    default: DAXO_LOG_E(kTag, "Unexpected frame type %d", frame_.type); return false;
    }
}

void Matter::on_switch_state(MatterSwitchState state) {
    if (state >= MatterSwitchStateMax) return DAXO_LOG_E(kTag, "Invalid switch state %d", state);
    if (state == switch_state.get()) return;
    if (state != MatterSwitchStateUnknown) {
        DAXO_LOG_I(kTag, "Switch state: %s", state == MatterSwitchStateOn ? "ON" : "OFF");
    }
    switch_state.set(state);
}

void Matter::on_commission_status(MatterCommissioningStatus status) {
    if (status > MatterCommissioningStatusFailed) {
        return DAXO_LOG_E(kTag, "Invalid commissioning status %d", status);
    }
    fabrics_.last_status = status;
    fabrics_.last_status_at = daxo_hal_rtc_get_timestamp_ms();
    events.publish({.type = MatterEventTypeCommissioning, .commissioning_status = status});
}

DaxoPubSub* matter_get_pubsub(Matter* matter) {
    daxo_check(matter);
    return matter->events.handle();
}

DaxoState* matter_get_switch_state(Matter* matter) {
    daxo_check(matter);
    return matter->switch_state.handle();
}

MatterStatus matter_set_switch_state(Matter* matter, MatterSwitchState state) {
    daxo_check(matter);
    return matter->post("set the switch", [=] { return matter->set_switch_state(state); });
}

MatterStatus matter_set_switch_startup_mode(Matter* matter, MatterSwitchStartupMode mode) {
    daxo_check(matter);
    return matter->post("set the startup mode", [=] { return matter->set_startup_mode(mode); });
}

MatterStatus matter_factory_reset(Matter* matter, MatterReboot reboot) {
    daxo_check(matter);
    return matter->post("reset", [=] { return matter->factory_reset(reboot); });
}

MatterStatus matter_enable_commissioning(Matter* matter, MatterCommissioningInfo* info) {
    daxo_check(matter && info);
    return matter->call([&] { return matter->start_commissioning(*info); });
}

MatterStatus matter_get_commissioned_fabrics(Matter* matter, MatterCommissionedFabrics* fabrics) {
    daxo_check(matter && fabrics);
    return matter->call([&] {
        *fabrics = matter->fabrics();
        return MatterStatusOk;
    });
}

MatterStatus matter_get_certification_config(Matter* matter, MatterCertificationConfig* config) {
    daxo_check(matter && config);
    *config = matter->certification;
    return MatterStatusOk;
}

MatterStatus matter_set_certification_config(Matter* matter, MatterCertificationType type) {
    daxo_check(matter && type < MatterCertificationTypeMax);
    return matter_certification_set_config(type);
}

int32_t matter_srv(void*) {
    auto* matter = new Matter;
    daxo_record_create(RECORD_MATTER, matter);
    matter->run();
    return 0;
}
