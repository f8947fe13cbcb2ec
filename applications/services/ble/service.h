/// The Bluetooth service's own thread: the status, the system commands and the way of the frames.
#pragma once

#include "applications/services/ble/command_engine.h"
#include "applications/services/ble/gatt_table.h"
#include "applications/services/ble/streaming.h"

struct Ble : daxo::Pinned {
    Ble();

    void run() { loop_.run(); }

    // Any thread.
    bool call(BleSystemCommand code, BleState* state = nullptr) {
        return engine_.call(code, state);
    }
    DaxoPubSub* pubsub() const { return states_.handle(); }
    ble::GattService& service(BleServiceIndex index) const { return *services_[index]; }

private:
    static constexpr uint32_t kServiceQueueSize = 6;

    // Other threads.
    void on_link_status(IntercomStatus status);
    void on_record(const void* data, size_t size);
    void post_system_frame(ble::Frame&& frame);
    void post_service_frame(ble::Frame&& frame);

    void on_events(uint32_t events);
    void on_system_frame(const ble::Frame& frame);
    void on_service_frame(ble::Frame* frame);
    void on_service_changed(ble::GattService& service);

    bool start_command(BleSystemCommand code, ble::ByteView data);
    bool send_request(BleSystemCommand code, ble::ByteView data);
    bool refuses(const char* action) const;
    void deinit();

    void on_init_answer();
    void on_enable_answer(const ble::Frame& frame);
    void on_disable_answer(const ble::Frame& frame);
    void on_status_answer(const ble::Frame& frame);
    void on_status_report(const ble::Frame& frame);
    bool accept_state(const std::optional<BleState>& state);
    void set_status(BleServiceStatus status);

    BleServiceStatus status_ = BleServiceStatusReset;
    enum class Gatt : uint8_t { Down, Starting, Up } gatt_ = Gatt::Down;

    daxo::EventLoop loop_;
    daxo::Channel<BleState> states_;
    ble::CommandEngine engine_{loop_, daxo::bind<&Ble::start_command>(this)};
    ble::GattTable services_ =
        ble::make_gatt_table(loop_, daxo::bind<&Ble::on_service_changed>(this));
    daxo::LoopQueue<ble::Frame*> service_frames_{loop_, kServiceQueueSize,
                                                 daxo::bind<&Ble::on_service_frame>(this)};

    /// The link's receive thread takes this to fill `system_frame_`; the service gives it back.
    daxo::Semaphore system_frame_free_{1, 1};
    ble::Frame system_frame_{};

    BleStreaming* streaming_ = ble_streaming_alloc(this);

    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    IntercomChannel* channel_ = nullptr;  ///< While the link is up.
    std::optional<daxo::Subscription<IntercomStatus>> link_status_;
};
