/// Polled I2C transfers. Threads only.
///
/// A driver acquires its device's handle, which locks the bus and switches it on, makes its
/// transfers and releases the handle. The lock is not recursive. Addresses are in the 8-bit form,
/// timeouts in milliseconds. A missing acknowledge or a timeout gives false and leaves the bus held
/// and usable; a transfer with a handle that does not hold its bus stops the system.
#pragma once

#include "lib/daxo/lock.h"
#include "targets/k21/chip/i2c.h"

struct DaxoHalI2cBus;
struct DaxoHalI2cBusHandle;

enum DaxoHalI2cBusEvent : unsigned {
    DaxoHalI2cBusEventInit,
    DaxoHalI2cBusEventDeinit,
    DaxoHalI2cBusEventLock,
    DaxoHalI2cBusEventUnlock,
    DaxoHalI2cBusEventActivate,
    DaxoHalI2cBusEventDeactivate,
};
using DaxoHalI2cBusEventCallback = void (*)(DaxoHalI2cBus* bus, DaxoHalI2cBusEvent event);

struct DaxoHalI2cBus {
    I2cPort i2c;
    DaxoHalI2cBusHandle* current_handle;
    DaxoHalI2cBusEventCallback callback;
};

enum DaxoHalI2cBusHandleEvent : unsigned {
    DaxoHalI2cBusHandleEventActivate,
    DaxoHalI2cBusHandleEventDeactivate,
};
using DaxoHalI2cBusHandleEventCallback = void (*)(DaxoHalI2cBusHandle* handle,
                                                  DaxoHalI2cBusHandleEvent event);

struct DaxoHalI2cBusHandle {
    DaxoHalI2cBus* bus;
    DaxoHalI2cBusHandleEventCallback callback;
};

enum DaxoHalI2cBegin : unsigned {
    DaxoHalI2cBeginStart,
    DaxoHalI2cBeginRestart,  ///< After `DaxoHalI2cEndAwaitRestart`.
    DaxoHalI2cBeginResume,   ///< After `DaxoHalI2cEndPause`.
};

enum DaxoHalI2cEnd : unsigned {
    DaxoHalI2cEndStop,
    DaxoHalI2cEndAwaitRestart,
    DaxoHalI2cEndPause,
};

extern DaxoHalI2cBus daxo_hal_i2c_bus_1;

/// Shared by the charger and the light sensor.
extern DaxoHalI2cBusHandle daxo_hal_i2c_handle_1;

void daxo_hal_i2c_init_early();
void daxo_hal_i2c_deinit_early();
void daxo_hal_i2c_init();

/// Waits for the bus without a time limit.
void daxo_hal_i2c_acquire(DaxoHalI2cBusHandle* handle);
void daxo_hal_i2c_release(DaxoHalI2cBusHandle* handle);

/// Holds a handle for a scope.
using DaxoHalI2cLock =
    daxo::Scoped<DaxoHalI2cBusHandle, daxo_hal_i2c_acquire, daxo_hal_i2c_release>;

/// Any part of a transaction, of any length. `timeout` covers the whole call.
bool daxo_hal_i2c_tx_ext(DaxoHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         const uint8_t* data, size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end,
                         uint32_t timeout);
bool daxo_hal_i2c_rx_ext(DaxoHalI2cBusHandle* handle, uint16_t address, bool ten_bit, uint8_t* data,
                         size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end, uint32_t timeout);

/// One write from start to stop. A `timeout` of 0 stops the system.
bool daxo_hal_i2c_tx(DaxoHalI2cBusHandle* handle, uint8_t address, const uint8_t* data, size_t size,
                     uint32_t timeout);

/// A whole write and, if it succeeded, a whole read, each with the full `timeout`.
bool daxo_hal_i2c_trx(DaxoHalI2cBusHandle* handle, uint8_t address, const uint8_t* tx_data,
                      size_t tx_size, uint8_t* rx_data, size_t rx_size, uint32_t timeout);

bool daxo_hal_i2c_read_reg_8(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                             uint8_t* data, uint32_t timeout);
bool daxo_hal_i2c_read_mem(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t mem_addr,
                           uint8_t* data, size_t len, uint32_t timeout);
bool daxo_hal_i2c_write_reg_8(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                              uint8_t data, uint32_t timeout);

/// Sends the high byte first.
bool daxo_hal_i2c_write_reg_16(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                               uint16_t data, uint32_t timeout);
