/// The serial ports. A port is used by its owner only, who has the handle from
/// `daxo_hal_serial_control_acquire`; the driver holds no lock.
///
/// A null handle stops the system. So does configuring a port, giving it callbacks or using its DMA
/// before `daxo_hal_serial_init`. Timeouts are in milliseconds, and below 26,844.
#pragma once

#include <cstddef>
#include <cstdint>

enum DaxoHalSerialId : uint8_t {
    DaxoHalSerialIdUsart1,  ///< The link to the radio co-processor.
    DaxoHalSerialIdUsart2,  ///< The co-processor's log and boot loader.
    DaxoHalSerialIdUsart3,
    DaxoHalSerialIdUart4,
    DaxoHalSerialIdUart5,
    DaxoHalSerialIdUsart6,  ///< The system log.
    DaxoHalSerialIdMax,
};

struct DaxoHalSerialHandle {
    DaxoHalSerialId id;
    bool in_use;
};

/// Bits; one report may carry several.
enum DaxoHalSerialRxEvent : unsigned {
    DaxoHalSerialRxEventData = 1 << 0,
    DaxoHalSerialRxEventIdle = 1 << 1,  ///< Never reported by this driver.
    DaxoHalSerialRxEventFrameError = 1 << 2,
    DaxoHalSerialRxEventNoiseError = 1 << 3,
    DaxoHalSerialRxEventParityError = 1 << 4,
    DaxoHalSerialRxEventOverrunError = 1 << 5,
};

enum DaxoHalSerialTxEvent : unsigned { DaxoHalSerialTxEventComplete = 1 << 0 };

/// Both run in an interrupt.
using DaxoHalSerialRxCallback = void (*)(DaxoHalSerialHandle* handle, DaxoHalSerialRxEvent event,
                                         void* context);
using DaxoHalSerialTxCallback = void (*)(DaxoHalSerialHandle* handle, DaxoHalSerialTxEvent event,
                                         void* context);

enum DaxoHalSerialConfigDataBits : unsigned {
    DaxoHalSerialConfigDataBits7,
    DaxoHalSerialConfigDataBits8,
    DaxoHalSerialConfigDataBits9,
};

enum DaxoHalSerialConfigParity : unsigned {
    DaxoHalSerialConfigParityNone,
    DaxoHalSerialConfigParityEven,
    DaxoHalSerialConfigParityOdd,
};

enum DaxoHalSerialConfigStopBits : unsigned {
    DaxoHalSerialConfigStopBits_0_5,
    DaxoHalSerialConfigStopBits_1,
    DaxoHalSerialConfigStopBits_1_5,
    DaxoHalSerialConfigStopBits_2,
};

enum DaxoHalSerialHwFlowControl : unsigned {
    DaxoHalSerialHwFlowControlNone,
    DaxoHalSerialHwFlowControlRts,
    DaxoHalSerialHwFlowControlCts,
    DaxoHalSerialHwFlowControlRtsCts,
};

enum DaxoHalSerialDirection : unsigned {
    DaxoHalSerialDirectionNone,
    DaxoHalSerialDirectionTx,
    DaxoHalSerialDirectionRx,
    DaxoHalSerialDirectionTxRx,
};

enum DaxoHalSerialPin : unsigned {
    DaxoHalSerialPinTx,
    DaxoHalSerialPinRx,
    DaxoHalSerialPinRts,
    DaxoHalSerialPinCts,
};

enum DaxoHalSerialAutoBaudRateMode : unsigned {
    DaxoHalSerialAutoBaudRateModeStartBit,
    DaxoHalSerialAutoBaudRateModeFallingEdge,
    DaxoHalSerialAutoBaudRateMode0x7FFrame,
    DaxoHalSerialAutoBaudRateMode0x55Frame,
};

/// Starts the port in both directions with 8N1 frames and no flow control.
void daxo_hal_serial_init(DaxoHalSerialHandle* handle, uint32_t baud_rate);

/// Stops the port, if it runs. The owner stops interrupt reception first.
void daxo_hal_serial_deinit(DaxoHalSerialHandle* handle);

void daxo_hal_serial_suspend(DaxoHalSerialHandle* handle);
void daxo_hal_serial_resume(DaxoHalSerialHandle* handle);

/// The parity bit counts among `data_bits`.
void daxo_hal_serial_set_config(DaxoHalSerialHandle* handle, DaxoHalSerialConfigDataBits data_bits,
                                DaxoHalSerialConfigParity parity,
                                DaxoHalSerialConfigStopBits stop_bits);

/// True from 10 to 20,000,000 baud. Setting any other rate stops the system.
bool daxo_hal_serial_is_baud_rate_supported(DaxoHalSerialHandle* handle, uint32_t baud_rate);
void daxo_hal_serial_set_baud_rate(DaxoHalSerialHandle* handle, uint32_t baud_rate);

/// The rate that the dividers really give.
uint32_t daxo_hal_serial_get_baud_rate(DaxoHalSerialHandle* handle);

/// Takes the rate from the next character received. True only when one was measured in time. A
/// thread waits asleep, so that threads of its priority and below run meanwhile.
bool daxo_hal_serial_set_auto_baud_rate(DaxoHalSerialHandle* handle,
                                        DaxoHalSerialAutoBaudRateMode mode, uint32_t timeout);

/// Does nothing on a port without RTS and CTS pins.
void daxo_hal_serial_set_hw_flow_control(DaxoHalSerialHandle* handle,
                                         DaxoHalSerialHwFlowControl flow_control);

void daxo_hal_serial_set_transfer_direction(DaxoHalSerialHandle* handle,
                                            DaxoHalSerialDirection dir);

/// Discards what the FIFOs of `dir` hold.
void daxo_hal_serial_clear(DaxoHalSerialHandle* handle, DaxoHalSerialDirection dir);

void daxo_hal_serial_set_tx_callback(DaxoHalSerialHandle* handle, DaxoHalSerialTxCallback callback,
                                     void* context);
void daxo_hal_serial_set_rx_callback(DaxoHalSerialHandle* handle, DaxoHalSerialRxCallback callback,
                                     void* context);

/// Spins until all bytes are in the FIFO or `timeout`, which may be `DaxoWaitForever`, has passed.
/// Returns how many were written. An empty buffer stops the system.
size_t daxo_hal_serial_tx(DaxoHalSerialHandle* handle, const uint8_t* buffer, size_t buffer_size,
                          uint32_t timeout);

/// Spins until the transmit FIFO is empty; false when `timeout` passed first.
bool daxo_hal_serial_tx_wait_complete(DaxoHalSerialHandle* handle, uint32_t timeout);

bool daxo_hal_serial_rx_available(DaxoHalSerialHandle* handle);
uint8_t daxo_hal_serial_rx(DaxoHalSerialHandle* handle);

/// Reports bytes to the receive callback, which must take all that are available.
void daxo_hal_serial_async_rx_start(DaxoHalSerialHandle* handle, bool report_errors);
void daxo_hal_serial_async_rx_stop(DaxoHalSerialHandle* handle);

/// Takes two DMA channels for the rest of the run.
void daxo_hal_serial_dma_init(DaxoHalSerialHandle* handle);

/// Each moves up to 65,535 bytes and then calls its callback once, with Complete or with Data. The
/// buffer stays valid until then.
void daxo_hal_serial_dma_tx(DaxoHalSerialHandle* handle, const uint8_t* buffer, size_t buffer_size);
void daxo_hal_serial_dma_rx_start(DaxoHalSerialHandle* handle, uint8_t* buffer, size_t buffer_size);

/// True when the pin, which the port must have, is high.
bool daxo_hal_serial_get_pin_state(DaxoHalSerialHandle* handle, DaxoHalSerialPin pin);
