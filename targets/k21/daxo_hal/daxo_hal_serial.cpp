#include "targets/k21/daxo_hal/daxo_hal_serial.h"

#include <algorithm>
#include <utility>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/daxo_hal/daxo_hal_clock.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "targets/k21/daxo_hal/serial_port.h"

namespace {

constexpr DaxoHalSerialResources daxo_hal_serial_resources[DaxoHalSerialIdMax] = {
    // clang-format off
    {USART1, GpioAltFn7USART1, {&gpio_usart1_tx, &gpio_usart1_rx, &gpio_usart1_rts, &gpio_usart1_cts},
     DaxoHalInterruptIdUsart1, DMA_REQUEST_USART1_TX, DMA_REQUEST_USART1_RX,
     DaxoHalBusUSART1, &RccRegisters::CCIPR1, RCC_CCIPR1_USART1SEL},
    {USART2, GpioAltFn7USART2, {&gpio_usart2_tx, &gpio_usart2_rx},
     DaxoHalInterruptIdUsart2, DMA_REQUEST_USART2_TX, DMA_REQUEST_USART2_RX,
     DaxoHalBusUSART2, &RccRegisters::CCIPR1, RCC_CCIPR1_USART2SEL},
    {USART3, GpioAltFn7USART3, {},
     DaxoHalInterruptIdUsart3, DMA_REQUEST_USART3_TX, DMA_REQUEST_USART3_RX,
     DaxoHalBusUSART3, &RccRegisters::CCIPR1, RCC_CCIPR1_USART3SEL},
    {UART4, GpioAltFn8UART4, {},
     DaxoHalInterruptIdUart4, DMA_REQUEST_UART4_TX, DMA_REQUEST_UART4_RX,
     DaxoHalBusUART4, &RccRegisters::CCIPR1, RCC_CCIPR1_UART4SEL},
    {UART5, GpioAltFn8UART5, {},
     DaxoHalInterruptIdUart5, DMA_REQUEST_UART5_TX, DMA_REQUEST_UART5_RX,
     DaxoHalBusUART5, &RccRegisters::CCIPR1, RCC_CCIPR1_UART5SEL},
    {USART6, GpioAltFn7USART6, {&gpio_log_usart_tx, &gpio_log_usart_rx},
     DaxoHalInterruptIdUsart6, DMA_REQUEST_USART6_TX, DMA_REQUEST_USART6_RX,
     DaxoHalBusUSART6, &RccRegisters::CCIPR2, RCC_CCIPR2_USART6SEL},
    // clang-format on
};

constexpr uint32_t kMinBaudRate = 10;
constexpr uint32_t kMaxBaudRate = 20'000'000;
constexpr uint32_t kMaxBaudRateAt16x = 10'000'000;
constexpr uint32_t kAutoBaudPollMs = 1;

DaxoHalSerial* states[DaxoHalSerialIdMax];

UsartPort registers(const DaxoHalSerialHandle* handle) {
    return serial_resources(handle).periph;
}

UsartPort initialized_registers(const DaxoHalSerialHandle* handle) {
    serial_state(handle);
    return registers(handle);
}

PreciseTimer timer_of_ms(uint32_t timeout) {
    // Saturates, so that a timeout which is too long is refused and does not wrap to a short one.
    return precise_timer_create(std::min(timeout, UINT32_MAX / 1000) * 1000);
}

/// Keeps a port disabled for its scope: most of the configuration can be written only then.
class Suspended : daxo::Pinned {
public:
    explicit Suspended(DaxoHalSerialHandle* handle)
        : handle_(handle), was_enabled_(initialized_registers(handle)->CR1.any(USART_CR1_UE)) {
        if (was_enabled_) daxo_hal_serial_suspend(handle_);
    }

    ~Suspended() {
        if (was_enabled_) daxo_hal_serial_resume(handle_);
    }

private:
    DaxoHalSerialHandle* handle_;
    bool was_enabled_;
};

/// For the control registers, in which the DMA calls change other bits from any context.
void modify_atomically(Register& reg, uint32_t to_clear, uint32_t to_set) {
    daxo::CriticalSection critical;
    reg.modify(to_clear, to_set);
}

/// Gives a pin to the port or, if it is not `used`, leaves it floating.
void route_pin(const DaxoHalSerialResources& port, DaxoHalSerialPin pin, bool used, GpioPull pull,
               GpioSpeed speed) {
    const GpioPin* gpio = port.gpio[pin];
    if (!gpio) return;
    if (used) {
        daxo_hal_gpio_init_ex(gpio, GpioModeAltFunctionPushPull, pull, speed, port.alt_fn);
    } else {
        daxo_hal_gpio_init_simple(gpio, GpioModeAnalog);
    }
}

/// The smallest prescaler that lets the rest of the division fit the 16 bits of `BRR`.
uint32_t prescaler_code(uint32_t baud_rate, bool over8) {
    const uint32_t excess = SystemCoreClock / baud_rate >> (over8 ? 15 : 16);
    uint32_t code = 0;
    while (code + 1 < std::size(USART_PRESC_DIVIDERS) && USART_PRESC_DIVIDERS[code] <= excess) {
        ++code;
    }
    return code;
}

}  // namespace

const DaxoHalSerialResources& serial_resources(const DaxoHalSerialHandle* handle) {
    daxo_check(handle, "Serial: handle is NULL");
    daxo_check(handle->id < DaxoHalSerialIdMax, "Invalid serial id");
    return daxo_hal_serial_resources[handle->id];
}

DaxoHalSerial& serial_state(const DaxoHalSerialHandle* handle) {
    serial_resources(handle);
    daxo_check(states[handle->id], "Serial: handle is not initialized");
    return *states[handle->id];
}

void serial_drain(const DaxoHalSerialHandle* handle) {
    registers(handle)->ISR.wait_until_set(USART_ISR_TC);
}

void daxo_hal_serial_init(DaxoHalSerialHandle* handle, uint32_t baud_rate) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    daxo_check(!states[handle->id]);
    states[handle->id] = new DaxoHalSerial;

    modify_atomically(RCC.operator->()->*port.clock_register, port.clock_field.mask(),
                      port.clock_field(RCC_KERNEL_SYSCLK));
    daxo_hal_bus_enable(port.bus);

    daxo_hal_serial_set_transfer_direction(handle, DaxoHalSerialDirectionTxRx);
    daxo_hal_serial_set_config(handle, DaxoHalSerialConfigDataBits8, DaxoHalSerialConfigParityNone,
                               DaxoHalSerialConfigStopBits_1);
    daxo_hal_serial_set_baud_rate(handle, baud_rate);
    daxo_hal_serial_set_hw_flow_control(handle, DaxoHalSerialHwFlowControlNone);

    port.periph->CR3.clear(USART_CR3_TXFTCFG.mask() | USART_CR3_RXFTCFG.mask());
    port.periph->CR1.set(USART_CR1_FIFOEN);
    daxo_hal_serial_resume(handle);
    daxo_hal_serial_clear(handle, DaxoHalSerialDirectionTxRx);
}

void daxo_hal_serial_deinit(DaxoHalSerialHandle* handle) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    if (!states[handle->id]) return;

    daxo_hal_serial_suspend(handle);
    daxo_hal_serial_set_transfer_direction(handle, DaxoHalSerialDirectionNone);
    daxo_hal_bus_disable(port.bus);
    delete std::exchange(states[handle->id], nullptr);
}

void daxo_hal_serial_suspend(DaxoHalSerialHandle* handle) {
    const UsartPort usart = initialized_registers(handle);
    modify_atomically(usart->CR1, USART_CR1_UE, 0);
    usart->ISR.wait_until_clear(USART_ISR_TEACK | USART_ISR_REACK);
}

void daxo_hal_serial_resume(DaxoHalSerialHandle* handle) {
    const UsartPort usart = initialized_registers(handle);
    modify_atomically(usart->CR1, 0, USART_CR1_UE);
    // A direction that is switched off never acknowledges.
    if (usart->CR1.any(USART_CR1_TE)) usart->ISR.wait_until_set(USART_ISR_TEACK);
    if (usart->CR1.any(USART_CR1_RE)) usart->ISR.wait_until_set(USART_ISR_REACK);
}

void daxo_hal_serial_set_config(DaxoHalSerialHandle* handle, DaxoHalSerialConfigDataBits data_bits,
                                DaxoHalSerialConfigParity parity,
                                DaxoHalSerialConfigStopBits stop_bits) {
    constexpr uint32_t kEven = USART_CR1_PCE | USART_CR1_PEIE;
    static constexpr uint32_t kWordLengths[] = {USART_CR1_M1, 0, USART_CR1_M0};
    static constexpr uint32_t kParities[] = {0, kEven, kEven | USART_CR1_PS};
    static constexpr uint8_t kStopBits[] = {0b01, 0b00, 0b11, 0b10};
    daxo_check(data_bits < std::size(kWordLengths), "Serial: Invalid data bits");
    daxo_check(parity < std::size(kParities), "Serial: Invalid parity");
    daxo_check(stop_bits < std::size(kStopBits), "Serial: Invalid stop bits");

    Suspended suspended(handle);
    const UsartPort usart = registers(handle);
    modify_atomically(usart->CR1, USART_CR1_M0 | USART_CR1_M1 | kEven | USART_CR1_PS,
                      kWordLengths[data_bits] | kParities[parity]);
    usart->CR2.write_field(USART_CR2_STOP, kStopBits[stop_bits]);
}

bool daxo_hal_serial_is_baud_rate_supported(DaxoHalSerialHandle* handle, uint32_t baud_rate) {
    daxo_check(handle, "Serial: handle is NULL");
    return baud_rate >= kMinBaudRate && baud_rate <= kMaxBaudRate;
}

void daxo_hal_serial_set_baud_rate(DaxoHalSerialHandle* handle, uint32_t baud_rate) {
    daxo_check(daxo_hal_serial_is_baud_rate_supported(handle, baud_rate));
    const bool over8 = baud_rate > kMaxBaudRateAt16x;
    const uint32_t code = prescaler_code(baud_rate, over8);
    const uint32_t clock_hz = SystemCoreClock / USART_PRESC_DIVIDERS[code];
    const uint32_t divider = ((over8 ? 2 * clock_hz : clock_hz) + baud_rate / 2) / baud_rate;

    Suspended suspended(handle);
    const UsartPort usart = registers(handle);
    modify_atomically(usart->CR1, USART_CR1_OVER8, over8 ? USART_CR1_OVER8 : 0);
    usart->PRESC.write(code);
    usart->BRR.write(over8 ? (divider & 0xFFF0) | (divider & 0xF) >> 1 : divider);
}

uint32_t daxo_hal_serial_get_baud_rate(DaxoHalSerialHandle* handle) {
    const UsartPort usart = initialized_registers(handle);
    const uint32_t clock_hz = SystemCoreClock / USART_PRESC_DIVIDERS[usart->PRESC.read()];
    const uint32_t brr = usart->BRR.read();
    if (!usart->CR1.any(USART_CR1_OVER8)) return clock_hz / brr;
    return 2 * clock_hz / ((brr & 0xFFF0) | (brr & 0x7) << 1);
}

bool daxo_hal_serial_set_auto_baud_rate(DaxoHalSerialHandle* handle,
                                        DaxoHalSerialAutoBaudRateMode mode, uint32_t timeout) {
    const UsartPort usart = initialized_registers(handle);
    usart->CR2.clear(USART_CR2_ABREN);
    usart->CR2.write_field(USART_CR2_ABRMOD, mode);
    usart->CR2.set(USART_CR2_ABREN);
    // Or the flags of an earlier measurement would pass for this one's.
    usart->RQR.write(USART_RQR_ABRRQ);

    // Sleeps a tick between looks: yielding would keep every thread of this priority and below
    // off the processor for the whole wait, and a silent peer can make that many seconds.
    const PreciseTimer timer = timer_of_ms(timeout);
    while (!usart->ISR.any(USART_ISR_ABRF) && !precise_timer_is_expired(timer)) {
        daxo_delay_ms(kAutoBaudPollMs);
    }
    return (usart->ISR.read() & (USART_ISR_ABRF | USART_ISR_ABRE)) == USART_ISR_ABRF;
}

void daxo_hal_serial_set_hw_flow_control(DaxoHalSerialHandle* handle,
                                         DaxoHalSerialHwFlowControl flow_control) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    if (!port.gpio[DaxoHalSerialPinRts] || !port.gpio[DaxoHalSerialPinCts]) return;
    if (flow_control > DaxoHalSerialHwFlowControlRtsCts) daxo_crash();
    const bool rts = flow_control & DaxoHalSerialHwFlowControlRts;
    const bool cts = flow_control & DaxoHalSerialHwFlowControlCts;

    Suspended suspended(handle);
    route_pin(port, DaxoHalSerialPinRts, rts, GpioPullNo, GpioSpeedLow);
    route_pin(port, DaxoHalSerialPinCts, cts, GpioPullUp, GpioSpeedLow);
    modify_atomically(port.periph->CR3, USART_CR3_RTSE | USART_CR3_CTSE,
                      (rts ? USART_CR3_RTSE : 0) | (cts ? USART_CR3_CTSE : 0));
}

void daxo_hal_serial_set_transfer_direction(DaxoHalSerialHandle* handle,
                                            DaxoHalSerialDirection dir) {
    const UsartPort usart = initialized_registers(handle);
    daxo_check(dir <= DaxoHalSerialDirectionTxRx, "Serial: Invalid transfer direction");
    const bool tx = dir & DaxoHalSerialDirectionTx;
    const bool rx = dir & DaxoHalSerialDirectionRx;

    route_pin(serial_resources(handle), DaxoHalSerialPinTx, tx, GpioPullNo, GpioSpeedHigh);
    route_pin(serial_resources(handle), DaxoHalSerialPinRx, rx, GpioPullUp, GpioSpeedHigh);
    modify_atomically(usart->CR1, USART_CR1_TE | USART_CR1_RE,
                      (tx ? USART_CR1_TE : 0) | (rx ? USART_CR1_RE : 0));
}

void daxo_hal_serial_clear(DaxoHalSerialHandle* handle, DaxoHalSerialDirection dir) {
    const UsartPort usart = registers(handle);
    if (dir & DaxoHalSerialDirectionTx) {
        usart->RQR.write(USART_RQR_TXFRQ);
        usart->ISR.wait_until_set(USART_ISR_TXFE);
    }
    if (dir & DaxoHalSerialDirectionRx) {
        // Asks again each time: a byte that arrives right after a flush would never go by itself.
        do {
            usart->RQR.write(USART_RQR_RXFRQ);
        } while (usart->ISR.any(USART_ISR_RXFNE));
    }
}

size_t daxo_hal_serial_tx(DaxoHalSerialHandle* handle, const uint8_t* buffer, size_t buffer_size,
                          uint32_t timeout) {
    const UsartPort usart = registers(handle);
    daxo_check(buffer && buffer_size != 0);
    const bool limited = timeout != DaxoWaitForever;
    const PreciseTimer timer = timer_of_ms(limited ? timeout : 0);

    for (size_t sent = 0; sent < buffer_size; ++sent) {
        do {
            if (limited && precise_timer_is_expired(timer)) return sent;
        } while (!usart->ISR.any(USART_ISR_TXFNF));
        usart->TDR.write(buffer[sent]);
    }
    return buffer_size;
}

bool daxo_hal_serial_tx_wait_complete(DaxoHalSerialHandle* handle, uint32_t timeout) {
    const UsartPort usart = registers(handle);
    const PreciseTimer timer = timer_of_ms(timeout);
    while (!usart->ISR.any(USART_ISR_TXFE)) {
        if (precise_timer_is_expired(timer)) return false;
    }
    return true;
}

bool daxo_hal_serial_rx_available(DaxoHalSerialHandle* handle) {
    return registers(handle)->ISR.any(USART_ISR_RXFNE);
}

uint8_t daxo_hal_serial_rx(DaxoHalSerialHandle* handle) {
    return static_cast<uint8_t>(registers(handle)->RDR.read());
}

bool daxo_hal_serial_get_pin_state(DaxoHalSerialHandle* handle, DaxoHalSerialPin pin) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    daxo_check(pin <= DaxoHalSerialPinCts && port.gpio[pin]);
    return daxo_hal_gpio_read(port.gpio[pin]);
}
