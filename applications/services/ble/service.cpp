#include "applications/services/ble/service.h"

#include "applications/services/ble/http_repeater.h"
#include "applications/services/ble/settings.h"

using ble::ByteView;
using ble::Frame;

namespace {

constexpr char kTag[] = "BLE";
constexpr char kEngineTag[] = "BleCmdEng";
constexpr char kCommandTag[] = "BLE_U5";
constexpr char kServiceTag[] = "BleServiceBase";

/// How long a frame may hold up the link's receive thread.
constexpr daxo::Milliseconds kHandOverTimeout = 100ms;

enum BleEventType : uint32_t {
    BleEventTypeFrameReceived = 1 << 0,
    BleEventTypeFrameLost = 1 << 1,
    BleEventTypeIntercomInit = 1 << 2,
    BleEventTypeIntercomDeinit = 1 << 3,
};

/// The state in a positive frame; nothing if it is short or its status does not exist.
std::optional<BleState> parse_state(const Frame& frame) {
    ByteView data = frame.data;
    auto state = ble::take<BleState>(data);
    if (!frame.header.result || !state || state->status > BleServiceStatusError) return {};
    std::span{state->remote_device_address}.back() = '\0';
    return state;
}

}  // namespace

Ble::Ble() {
    ble_http_repeater_init();
    daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&Ble::on_events>, this);
    link_status_.emplace(intercom_get_state(intercom_), daxo::bind<&Ble::on_link_status>(this));
}

void Ble::on_link_status(IntercomStatus status) {
    if (status == IntercomStatusUnknown) return;
    daxo_event_loop_set_custom_event(
        loop_, status == IntercomStatusOk ? BleEventTypeIntercomInit : BleEventTypeIntercomDeinit);
}

void Ble::on_record(const void* data, size_t size) {
    auto frame = ble::parse_frame(ble::bytes_at(data, size));
    if (!frame) return DAXO_LOG_E(kTag, "Malformed frame of %zu bytes", size);
    if (frame->header.source == BleIntercomFrameSourceSystem) {
        post_system_frame(std::move(*frame));
    } else {
        post_service_frame(std::move(*frame));
    }
}

void Ble::post_system_frame(Frame&& frame) {
    if (!system_frame_free_.acquire(kHandOverTimeout)) {
        DAXO_LOG_W(kTag, "Packet lost!");
        return daxo_event_loop_set_custom_event(loop_, BleEventTypeFrameLost);
    }
    system_frame_ = std::move(frame);
    daxo_event_loop_set_custom_event(loop_, BleEventTypeFrameReceived);
}

void Ble::post_service_frame(Frame&& frame) {
    const uint16_t index = frame.header.service_index;
    if (index >= services_.size()) return DAXO_LOG_E(kTag, "Unknown service %u", index);
    auto* queued = new Frame(std::move(frame));
    if (service_frames_.put(queued, kHandOverTimeout)) return;
    delete queued;
    DAXO_LOG_W(kServiceTag, "%s - unable to enqueue for processing", services_[index]->name());
}

void Ble::on_events(uint32_t events) {
    if (events & BleEventTypeIntercomInit) {
        channel_ = intercom_channel_open(intercom_, IntercomChannelIdBle,
                                         daxo::thunk<&Ble::on_record>, this);
        engine_.put_first(BleCommandInit);
    }
    if (events & BleEventTypeIntercomDeinit) {
        // At once, and not as a command: those queued before it would wait on a dead link.
        channel_ = nullptr;
        deinit();
    }
    if (events & BleEventTypeFrameReceived) {
        on_system_frame(system_frame_);
        system_frame_free_.release();
    }
    if (events & BleEventTypeFrameLost) engine_.abort();
}

// The GATT services

void Ble::on_service_frame(Frame* frame) {
    services_[frame->header.service_index]->process(*frame);
    delete frame;
}

void Ble::on_service_changed(ble::GattService& service) {
    if (!service.is_ready()) {
        DAXO_LOG_W(kTag, "Error: %s - %s", service.name(), service.error().c_str());
        set_status(BleServiceStatusError);
        return engine_.abort();
    }
    if (gatt_ != Gatt::Starting) return;
    if (!std::ranges::all_of(services_, [](auto& each) { return each->is_ready(); })) return;

    gatt_ = Gatt::Up;
    set_status(BleServiceStatusReady);
    BleSettingsV1 settings;
    ble_settings_load(&settings);
    if (settings.enabled) engine_.put_first(BleCommandEnable);
    engine_.finish(BleCommandInit, true);
}

// Requests

bool Ble::start_command(BleSystemCommand code, ByteView data) {
    switch (code) {
    case BleCommandInit:
        if (refuses("init") || status_ == BleServiceStatusInitialization) return false;
        if (status_ == BleServiceStatusReset) return send_request(code, data);
        engine_.finish(code, true);
        return true;
    case BleCommandEnable:
        if (refuses("enable")) return false;
        if (status_ != BleServiceStatusConnected) return send_request(code, data);
        engine_.finish(code, true);
        return true;
    case BleCommandDisable: return !refuses("disable") && send_request(code, data);
    case BleCommandGetStatus: return !refuses("status") && send_request(code, data);
    case BleCommandForgetPairing: return send_request(code, data);
    default: DAXO_LOG_E(kEngineTag, "Unknown frame"); return false;
    }
}

bool Ble::refuses(const char* action) const {
    if (status_ != BleServiceStatusError) return false;
    DAXO_LOG_W(kCommandTag, "No %s, error occurred", action);
    return true;
}

bool Ble::send_request(BleSystemCommand code, ByteView data) {
    const BleIntercomFrameHeader header{
        .command = code,
        .source = BleIntercomFrameSourceSystem,
        .frame_type = BleIntercomFrameTypeRequest,
    };
    return channel_ && ble::send_frame(channel_, header, data);
}

void Ble::deinit() {
    ble_streaming_update(streaming_, BleServiceStatusError);
    if (status_ != BleServiceStatusError) DAXO_LOG_W(kTag, "Error: Intercom error");
    set_status(BleServiceStatusError);
    for (const auto& service : services_) service->deinit();
    engine_.abort();
}

// What the co-processor sends

void Ble::on_system_frame(const Frame& frame) {
    const auto code = BleSystemCommand{frame.header.command};
    if (frame.header.frame_type == BleIntercomFrameTypeRequest) {
        if (code == BleCommandSetStatus) return on_status_report(frame);
        if (code == BleCommandDeinit) return deinit();
        start_command(code, frame.data);
        return;
    }
    if (frame.header.frame_type == BleIntercomFrameTypeResponse) {
        switch (code) {
        case BleCommandInit: return on_init_answer();
        case BleCommandEnable: return on_enable_answer(frame);
        case BleCommandDisable: return on_disable_answer(frame);
        case BleCommandGetStatus: return on_status_answer(frame);
        case BleCommandForgetPairing: return engine_.finish(code, frame.header.result);
        default: break;
        }
    }
    DAXO_LOG_E(kEngineTag, "Unknown frame");
}

void Ble::on_init_answer() {
    if (gatt_ != Gatt::Down || status_ == BleServiceStatusError) return;
    gatt_ = Gatt::Starting;
    for (const auto& service : services_) service->init(channel_);
}

void Ble::on_enable_answer(const Frame& frame) {
    ble_http_repeater_start(this);
    if (frame.header.result && frame.data.size() == sizeof status_) {
        const auto status = BleServiceStatus{frame.data[0]};
        if (status > BleServiceStatusError) return engine_.finish(BleCommandEnable, false);
        set_status(status);
        ble_save_enabled_state(true);
    }
    engine_.finish(BleCommandEnable, frame.header.result);
    states_.publish({status_});
}

void Ble::on_disable_answer(const Frame& frame) {
    set_status(frame.header.result ? BleServiceStatusReady : BleServiceStatusError);
    ble_save_enabled_state(false);
    ble_http_repeater_stop();
    ble_streaming_update(streaming_, status_);
    engine_.finish(BleCommandDisable, frame.header.result);
    states_.publish({status_});
}

void Ble::on_status_answer(const Frame& frame) {
    // The caller's buffer is a `BleState`; an answer of another size cannot fill it.
    if (frame.header.result && frame.data.size() != sizeof(BleState)) {
        DAXO_LOG_W(kEngineTag, "Buffer size not equal to data size!!!");
        return engine_.finish(BleCommandGetStatus, false);
    }
    const auto state = parse_state(frame);
    if (frame.header.result && !state) return engine_.finish(BleCommandGetStatus, false);
    engine_.finish(BleCommandGetStatus, accept_state(state), state ? &*state : nullptr);
}

void Ble::on_status_report(const Frame& frame) {
    const auto state = parse_state(frame);
    if (frame.header.result && !state) return DAXO_LOG_E(kCommandTag, "Malformed status");
    if (!accept_state(state)) return ble_streaming_update(streaming_, status_);
    set_status(state->status);
    ble_streaming_update(streaming_, status_);
    states_.publish(*state);
}

/// False, with the service in Error, when there is no state or either side has failed.
bool Ble::accept_state(const std::optional<BleState>& state) {
    if (!state) {
        DAXO_LOG_W(kCommandTag, "Failed to get state from remote");
    } else if (status_ == BleServiceStatusError) {
        DAXO_LOG_W(kCommandTag, "Local service error");
    } else if (state->status == BleServiceStatusError) {
        DAXO_LOG_W(kCommandTag, "Remote service error");
    } else {
        return true;
    }
    set_status(BleServiceStatusError);
    return false;
}

void Ble::set_status(BleServiceStatus status) {
    if (status_ != BleServiceStatusError) status_ = status;
}
