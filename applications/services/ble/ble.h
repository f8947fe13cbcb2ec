/// Bluetooth LE: the GATT server on the radio co-processor, and two byte streams to the phone.
///
/// The calls that return `bool` are served one at a time and wait without limit for the
/// co-processor; a failure of the link ends the wait with false. Make them from any thread but the
/// service's, on which the subscribers and the callbacks run.
#pragma once

#include <cstddef>
#include <cstdint>

struct Ble;
struct DaxoPubSub;

inline constexpr char RECORD_BLE[] = "ble";

/// The most that one write to a stream carries, in either direction.
inline constexpr size_t kBleUartMaxDataSize = 237;

enum BleServiceStatus : uint8_t {
    BleServiceStatusReset,
    BleServiceStatusInitialization,
    BleServiceStatusReady,        ///< The radio is off.
    BleServiceStatusAdvertising,  ///< On, and open to pairing.
    BleServiceStatusConnectable,  ///< On, and the paired phone is away.
    BleServiceStatusConnected,
    BleServiceStatusError,  ///< Until the next restart.
};

/// Also a layout of the link.
struct BleState {
    BleServiceStatus status;
    char remote_device_address[18];  ///< Of the connected phone, as terminated text.
};
static_assert(sizeof(BleState) == 19);

/// Asks the co-processor. False before the link is up and after an error.
bool ble_get_state(Ble* ble, BleState* state);

/// These two switch the radio, and the next start does the same.
bool ble_start(Ble* ble);
bool ble_stop(Ble* ble);

/// Removes the bond. False unless the status is Connectable or Connected.
bool ble_forget(Ble* ble);

/// Carries `BleState`.
DaxoPubSub* ble_get_pubsub(Ble* ble);

// The byte streams

enum BleUartChannel : uint8_t {
    BleUartChannelNordic,
    BleUartChannelHM10,
};

/// `data` is valid during the call only.
using BleDataUpdatedCallback = void (*)(size_t size, const void* data, void* context);
using BleDataTransmitDoneCallback = void (*)(void* context);

/// Sends `data`, which is not empty. One value is on its way at a time: this waits 250 ms for the
/// last one's confirmation and otherwise drops the new one, as it does one that is too long.
void ble_uart_tx_data(Ble* ble, BleUartChannel channel, const void* data, size_t size);

// A null callback clears the one that is set, which is not called once that has returned.

/// For what the phone writes. Ignored while a callback is set.
void ble_uart_set_rx_callback(Ble* ble, BleUartChannel channel, BleDataUpdatedCallback callback,
                              void* context);

/// For the confirmation of each `ble_uart_tx_data`. Replaces the callback that is set.
void ble_uart_set_tx_done_callback(Ble* ble, BleUartChannel channel,
                                   BleDataTransmitDoneCallback callback, void* context);

/// The Nordic channel's session counter, which both sides write. It behaves like a stream.
void ble_uart_set_session_callback(Ble* ble, BleDataUpdatedCallback callback, void* context);
void ble_uart_session_set_value(Ble* ble, uint32_t session);
