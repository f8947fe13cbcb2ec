/// The six services, and where their values come from.
#pragma once

#include <array>
#include <memory>

#include "applications/services/ble/gatt_service.h"

namespace ble {

/// The characteristics of the two UART services. Only the Nordic one has a counter.
enum UartCharacteristic : uint8_t { kUartRx, kUartTx, kUartCounter };

/// By `BleServiceIndex`.
using GattTable = std::array<std::unique_ptr<GattService>, BleServiceIndexMax>;

GattTable make_gatt_table(DaxoEventLoop* loop, GattService::Observer observer);

}  // namespace ble
