/// The Bluetooth service as the app sees it: its status, whether a phone is paired, the name that
/// a phone sees, and how long to wait for one.
#pragma once

#include <optional>

#include "applications/services/ble/ble.h"
#include "applications/services/device_name/device_name.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/lock.h"
#include "lib/daxo/loop.h"
#include "lib/daxo/record.h"

enum BleModelStateEvent : uint8_t {
    BleModelStateEventBleChanged,
    BleModelStateEventNameChanged,
    BleModelStateEventPairingTimeout,
};

/// On the service's thread for the first two, on the app's loop for the time-out: only post.
using BleModelStateCallback = void (*)(BleModelStateEvent event, void* context);

class BleModel : daxo::Pinned {
public:
    /// `loop` runs the pairing timer; none is needed to read the state.
    explicit BleModel(DaxoEventLoop* loop = nullptr);
    ~BleModel();

    /// A state of the service is known.
    bool ready() const;
    BleState state() const;
    /// Connectable or Connected.
    bool is_device_paired() const;
    void name(DaxoString* name) const;
    void set_state_callback(BleModelStateCallback callback, void* context);

    /// Opens the radio to pairing for 300 s.
    void start();
    void stop();
    /// The wait for a phone is over, whether or not the radio stays on.
    void end_pairing_time();
    /// False when the bond could not be removed.
    bool forget();

private:
    void on_ble(const BleState& state);
    void on_name(const DeviceNameInfo&) { notify(BleModelStateEventNameChanged); }
    void on_timeout() { notify(BleModelStateEventPairingTimeout); }
    void notify(BleModelStateEvent event);

    daxo::Record<DeviceName> device_name_{RECORD_DEVICE_NAME};
    daxo::Record<Ble> ble_{RECORD_BLE};
    mutable daxo::Mutex lock_;
    bool ready_ = false;
    BleState state_{};
    BleModelStateCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::optional<daxo::LoopTimer> pairing_timer_;
    std::optional<daxo::Subscription<BleState>> ble_subscription_;
    std::optional<daxo::Subscription<DeviceNameInfo>> name_subscription_;
};
