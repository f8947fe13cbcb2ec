/// This side's copy of one service of the co-processor's GATT server, kept in step with it.
/// Services and characteristics go by index here; only the co-processor knows their UUIDs.
#pragma once

#include <string>

#include "applications/services/ble/characteristic.h"

enum BleServiceIndex : uint8_t {
    BleServiceIndexGenericAccess,
    BleServiceIndexGenericAttribute,
    BleServiceIndexDeviceInfo,
    BleServiceIndexBattery,
    BleServiceIndexNordicUart,
    BleServiceIndexHm10Uart,
    BleServiceIndexMax,
};

struct BleServiceConfig {
    BleServiceIndex index;
    const char* name;
    std::span<const BleCharacteristicConfig> characteristics;
};

namespace ble {

class GattService : daxo::Pinned {
public:
    /// Told when a service has become ready, or has failed.
    using Observer = daxo::Callback<void(GattService&)>;

    GattService(const BleServiceConfig& config, DaxoEventLoop* loop, Observer observer);
    virtual ~GattService() = default;

    // The service thread.

    const char* name() const { return config_.name; }
    bool is_ready() const { return ready_; }

    /// Empty unless the service has failed, which is final.
    const std::string& error() const { return error_; }

    /// Sends every value. The service is ready when the co-processor has answered.
    void init(IntercomChannel* channel);
    void deinit();
    void process(const Frame& frame);

    // Any thread.

    /// Waits up to 250 ms for the value in flight, and drops the new one after that.
    void write(size_t index, ByteView value);

    /// Ignored while one is set, unless it clears that.
    void set_update_callback(size_t index, Characteristic::UpdateCallback callback);
    void set_done_callback(size_t index, Characteristic::DoneCallback callback);

protected:
    /// Gives the characteristics their first values, and subscribes to their sources.
    virtual void start() {}

    /// Reads the sources again, after `request_run`.
    virtual void refresh() {}

    /// Any thread; never blocks.
    void request_run() { run_due_.raise(); }

    /// For `start` and `refresh`.
    void publish(size_t index, ByteView value) { characteristics_[index].set_latest(value); }

private:
    void run();
    void on_init_answer(ByteView pack);
    void on_update(ByteView pack);
    bool parse_pack(ByteView pack);
    void send_due(BleServiceCommandEnum command, BleIntercomFrameType type);
    void fail(const char* error);

    const BleServiceConfig& config_;
    Observer observer_;
    daxo::Wakeup run_due_;
    IntercomChannel* channel_ = nullptr;  ///< From `init` until it fails or `deinit`.
    uint32_t sequence_ = 0;
    bool ready_ = false;
    std::string error_;

    /// Recursive, since a characteristic's callback may write the next value.
    daxo::Mutex mutex_{DaxoMutexTypeRecursive};
    std::vector<Characteristic> characteristics_;
};

}  // namespace ble
