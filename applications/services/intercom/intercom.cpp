#include "applications/services/intercom/intercom.h"

#include <array>
#include <cstring>

#include "applications/services/intercom/deadline.h"
#include "applications/services/intercom/frame.h"
#include "applications/services/intercom/handshake.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"

namespace {

constexpr char kTag[] = "Intercom";
constexpr char kMetaTag[] = "IntercomMeta";
constexpr char kChannelTag[] = "IntercomChannel";

constexpr uint32_t kBaudRate = 11'250'000;
constexpr daxo::Milliseconds kFrameTimeout = 1s;
constexpr daxo::Milliseconds kHeartbeatPeriod = 5s;
constexpr uint32_t kRxStackSize = 2048;
constexpr uint32_t kHeartbeatStackSize = 768;

constexpr std::array<const char*, IntercomChannelIdMax> kChannelNames = {
    "Input",        "Wifi",      "WifiData", "StatusLights", "Cli",   "Ble",
    "CryptoBackup", "TlsCrypto", "Matter",   "SlInfo",       "Debug",
};

/// What wakes the service thread.
enum Event : uint32_t {
    EventStatusChanged = 1 << 0,
    EventFrameSent = 1 << 1,
    EventDataAvailable = 1 << 2,
};

/// What wakes the receive thread.
enum RxFlag : uint32_t {
    RxFlagFrameReceived = 1 << 0,
    RxFlagErrorOccurred = 1 << 1,
};

[[noreturn]] void suspend_for_good() {
    for (;;) daxo_thread_suspend(daxo_thread_get_current_id());
}

[[noreturn]] void give_up(const char* reason) {
    DAXO_LOG_E(kTag, "%s", reason);
    DAXO_LOG_E(kTag, "Unrecoverable error encountered. Suspending service...");
    suspend_for_good();
}

}  // namespace

struct IntercomChannel {
    using Receiver = daxo::Callback<void(const void* data, size_t size)>;

    void mark_ready() { daxo_event_flag_set(flags_, kReady); }

    /// Whether the other side has announced the channel, or does so in time.
    bool await_ready(uint32_t timeout) {
        return !(daxo_event_flag_wait(flags_, kReady, DaxoFlagNoClear, timeout) & DaxoFlagError);
    }

    // A frame may come while the channel is being opened, and must see both words or neither.
    void set_receiver(Receiver receiver) {
        daxo::CriticalSection critical;
        receiver_ = receiver;
    }

    Receiver receiver() const {
        daxo::CriticalSection critical;
        return receiver_;
    }

    Intercom* owner = nullptr;
    IntercomChannelId id{};

private:
    static constexpr uint32_t kReady = 1 << 0;

    DaxoEventFlag* flags_ = daxo_event_flag_alloc();
    Receiver receiver_;
};

struct Intercom : daxo::Pinned {
    Intercom();

    void run() { loop_.run(); }

    IntercomChannel* open(IntercomChannelId id, IntercomChannel::Receiver receiver);

    /// Hands one frame to the service thread. Returns the bytes taken; 0 if the slot stayed busy.
    size_t send_frame(IntercomChannelId id, const void* data, size_t size,
                      daxo::Milliseconds timeout);

    daxo::State<IntercomStatus> status;

private:
    // The service thread.
    void on_events(uint32_t events);
    void act_on_status();
    void begin_operation();
    void on_frame_timeout() { status.set(IntercomStatusErrorTimeout); }

    // The receive thread.
    int32_t receive_frames();
    void dispatch_frame();
    void dispatch_meta_frame();

    // The heartbeat thread.
    int32_t send_heartbeats();

    // Any thread.
    void send_meta_frame(IntercomMetaFrame frame);
    void on_status_changed() { daxo_event_loop_set_custom_event(loop_, EventStatusChanged); }
    void stop_receiving_on(IntercomStatus new_status);

    // Interrupts.
    void on_port_sent(DaxoHalSerialHandle*, DaxoHalSerialTxEvent event);
    void on_port_received(DaxoHalSerialHandle*, DaxoHalSerialRxEvent event);

    daxo::EventLoop loop_;
    daxo::LoopTimer frame_timer_{loop_, daxo::bind<&Intercom::on_frame_timeout>(this)};
    DaxoHalSerialHandle* serial_ = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart1);
    DaxoThreadId rx_thread_ = nullptr;
    std::array<IntercomChannel, IntercomChannelIdMax> channels_;

    /// Whoever takes this owns `tx_frame_` until it has left. First given when the link is up.
    daxo::Semaphore tx_slot_;
    IntercomFrame tx_frame_{};
    IntercomFrame rx_frame_{};

    std::optional<daxo::Subscription<IntercomStatus>> status_subscription_;
};

Intercom::Intercom() {
    daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&Intercom::on_events>, this);
    daxo_hal_serial_init(serial_, kBaudRate);
    daxo_hal_serial_set_hw_flow_control(serial_, DaxoHalSerialHwFlowControlRtsCts);
    for (uint8_t id = 0; id < channels_.size(); ++id) {
        channels_[id].owner = this;
        channels_[id].id = IntercomChannelId{id};
    }
    status.set(IntercomStatusUnknown);
    status_subscription_.emplace(status.handle(), daxo::bind<&Intercom::on_status_changed>(this));
}

void Intercom::on_events(uint32_t events) {
    if (events & EventStatusChanged) act_on_status();
    if (events & EventFrameSent) {
        frame_timer_.stop();
        tx_slot_.release();
    }
    if (events & EventDataAvailable) {
        frame_timer_.start(kFrameTimeout);
        daxo_hal_serial_dma_tx(serial_, reinterpret_cast<uint8_t*>(&tx_frame_), sizeof tx_frame_);
    }
}

void Intercom::act_on_status() {
    switch (status.get()) {
    case IntercomStatusUnknown:
        intercom_reset_other_side();
        return status.set(intercom_sync_serial(serial_) ? IntercomStatusOk
                                                        : IntercomStatusErrorSync);
    case IntercomStatusOk: return begin_operation();
    case IntercomStatusErrorSync: give_up("Failed to sync with the other side");
    case IntercomStatusErrorFraming: give_up("Corrupt frame received");
    case IntercomStatusErrorTimeout: give_up("Other side is not responding");
    }
    daxo_crash();
}

void Intercom::begin_operation() {
    daxo_hal_serial_set_tx_callback(serial_, daxo::thunk<&Intercom::on_port_sent>, this);
    daxo_hal_serial_dma_init(serial_);

    daxo_thread_start(daxo_thread_alloc_service("IntercomRxSrv", kRxStackSize,
                                                daxo::thunk<&Intercom::receive_frames>, this));
    daxo_thread_start(daxo_thread_alloc_service("IntercomHeartbeatSrv", kHeartbeatStackSize,
                                                daxo::thunk<&Intercom::send_heartbeats>, this));
    daxo_check(tx_slot_.release());
}

IntercomChannel* Intercom::open(IntercomChannelId id, IntercomChannel::Receiver receiver) {
    channels_[id].set_receiver(receiver);
    // A link that fails with a frame on its way never frees the slot again.
    const IntercomMetaFrame ready{IntercomMetaFrameTypeChannelReady, id};
    while (send_frame(kIntercomMetaChannel, &ready, sizeof ready, kFrameTimeout) == 0) {
        const IntercomStatus now = status.get();
        if (now == IntercomStatusErrorFraming || now == IntercomStatusErrorTimeout) break;
    }
    DAXO_LOG_D(kMetaTag, "THIS side ready: %s", kChannelNames[id]);
    return &channels_[id];
}

size_t Intercom::send_frame(IntercomChannelId id, const void* data, size_t size,
                            daxo::Milliseconds timeout) {
    if (!tx_slot_.acquire(timeout)) return 0;
    const size_t taken = intercom_build_frame(&tx_frame_, id, data, size);
    daxo_event_loop_set_custom_event(loop_, EventDataAvailable);
    return taken;
}

void Intercom::send_meta_frame(IntercomMetaFrame frame) {
    send_frame(kIntercomMetaChannel, &frame, sizeof frame, daxo::kForever);
}

void Intercom::on_port_sent(DaxoHalSerialHandle*, DaxoHalSerialTxEvent event) {
    if (event & DaxoHalSerialTxEventComplete) {
        daxo_event_loop_set_custom_event(loop_, EventFrameSent);
    }
}

int32_t Intercom::send_heartbeats() {
    for (;;) {
        send_meta_frame({IntercomMetaFrameTypeHeartbeat});
        daxo_delay_tick(kHeartbeatPeriod.count());
    }
}

void Intercom::on_port_received(DaxoHalSerialHandle*, DaxoHalSerialRxEvent event) {
    if (event & DaxoHalSerialRxEventData) daxo_thread_flags_set(rx_thread_, RxFlagFrameReceived);
}

void Intercom::stop_receiving_on(IntercomStatus new_status) {
    if (new_status != IntercomStatusOk) daxo_thread_flags_set(rx_thread_, RxFlagErrorOccurred);
}

int32_t Intercom::receive_frames() {
    rx_thread_ = daxo_thread_get_current_id();
    const daxo::Subscription<IntercomStatus> errors{status.handle(),
                                                    daxo::bind<&Intercom::stop_receiving_on>(this)};
    daxo_hal_serial_set_rx_callback(serial_, daxo::thunk<&Intercom::on_port_received>, this);
    for (;;) {
        // Until this, RTS holds the other side back: nothing is lost while a callback runs.
        daxo_hal_serial_dma_rx_start(serial_, reinterpret_cast<uint8_t*>(&rx_frame_),
                                     sizeof rx_frame_);
        const uint32_t flags = daxo_thread_flags_wait(RxFlagFrameReceived | RxFlagErrorOccurred,
                                                      DaxoFlagWaitAny, DaxoWaitForever);
        if (flags & RxFlagErrorOccurred) suspend_for_good();

        if (!intercom_frame_is_valid(&rx_frame_)) {
            status.set(IntercomStatusErrorFraming);
            intercom_dump_frame(&rx_frame_);
            suspend_for_good();
        }
        dispatch_frame();
    }
}

void Intercom::dispatch_frame() {
    if (rx_frame_.channel_id == kIntercomMetaChannel) return dispatch_meta_frame();
    if (rx_frame_.channel_id >= channels_.size()) return;

    if (const auto receiver = channels_[rx_frame_.channel_id].receiver()) {
        receiver(rx_frame_.data, rx_frame_.data_size);
    } else {
        DAXO_LOG_W(kChannelTag, "Receive callback is NOT set, but other side is sending data");
    }
}

void Intercom::dispatch_meta_frame() {
    IntercomMetaFrame meta;
    if (rx_frame_.data_size != sizeof meta) return;
    std::memcpy(&meta, rx_frame_.data, sizeof meta);

    // Heartbeats are not watched, and what a newer co-processor may send is no error.
    if (meta.type != IntercomMetaFrameTypeChannelReady) return;
    if (meta.channel_id >= channels_.size()) return;
    channels_[meta.channel_id].mark_ready();
    DAXO_LOG_D(kMetaTag, "OTHER side ready: %s", kChannelNames[meta.channel_id]);
}

IntercomChannel* intercom_channel_open(Intercom* instance, IntercomChannelId channel_id,
                                       IntercomRxCallback callback, void* context) {
    daxo_check(instance && channel_id < IntercomChannelIdMax);
    return instance->open(channel_id, {callback, context});
}

size_t intercom_tx(IntercomChannel* channel, const void* data, size_t data_size, uint32_t timeout) {
    daxo_check(channel && data && data_size != 0);
    const intercom::Deadline deadline{daxo::Milliseconds{timeout}};
    if (!channel->await_ready(timeout)) return 0;

    size_t sent = 0;
    while (sent < data_size) {
        const size_t taken =
            channel->owner->send_frame(channel->id, static_cast<const uint8_t*>(data) + sent,
                                       data_size - sent, deadline.left());
        if (taken == 0) break;
        sent += taken;
    }
    return sent;
}

DaxoState* intercom_get_state(const Intercom* instance) {
    daxo_check(instance);
    return instance->status.handle();
}

void intercom_set_status(Intercom* instance, IntercomStatus new_status) {
    daxo_check(instance && new_status <= IntercomStatusErrorTimeout);
    instance->status.set(new_status);
}

int32_t intercom_srv(void*) {
    auto* instance = new Intercom;
    daxo_record_create(RECORD_INTERCOM, instance);
    instance->run();
    daxo_crash();
}
