/// The half of the serial driver that works by interrupt and by DMA.
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/serial_port.h"

namespace {

struct LineError {
    uint32_t flag;
    DaxoHalSerialRxEvent event;
};

constexpr LineError kLineErrors[] = {
    {USART_ISR_FE, DaxoHalSerialRxEventFrameError},
    {USART_ISR_NE, DaxoHalSerialRxEventNoiseError},
    {USART_ISR_PE, DaxoHalSerialRxEventParityError},
    {USART_ISR_ORE, DaxoHalSerialRxEventOverrunError},
};

void report_rx(DaxoHalSerialHandle* handle, unsigned events) {
    const DaxoHalSerial& serial = serial_state(handle);
    if (!serial.rx_callback) return;
    serial.rx_callback(handle, DaxoHalSerialRxEvent{events}, serial.rx_callback_context);
}

void on_port_interrupt(void* context) {
    auto* handle = static_cast<DaxoHalSerialHandle*>(context);
    const UsartPort usart = serial_resources(handle).periph;
    const uint32_t status = usart->ISR.read();

    unsigned events = 0;
    if (status & USART_ISR_RXFNE) events |= DaxoHalSerialRxEventData;
    for (const LineError& error : kLineErrors) {
        if (!(status & error.flag)) continue;
        usart->ICR.write(error.flag);
        events |= error.event;
    }
    report_rx(handle, events);
}

bool take_completion(DmaChannel channel) {
    if (!dma_take_flag(channel, DMA_FLAG_TC)) return false;
    dma_stop(channel);
    return true;
}

void on_dma_interrupt(void* context) {
    auto* handle = static_cast<DaxoHalSerialHandle*>(context);
    const DaxoHalSerial& serial = serial_state(handle);
    if (take_completion(serial.dma_rx_channel)) report_rx(handle, DaxoHalSerialRxEventData);
    if (take_completion(serial.dma_tx_channel) && serial.tx_callback) {
        serial.tx_callback(handle, DaxoHalSerialTxEventComplete, serial.tx_callback_context);
    }
}

DmaChannel take_channel(DaxoHalSerialHandle* handle, const DmaConfig& config) {
    uint32_t number;
    daxo_check(daxo_hal_dma_allocate_gpdma_channel(&number));
    const DmaChannel channel = gpdma_channel(number);
    dma_configure(channel, config);
    daxo_hal_interrupt_set_isr(DaxoHalInterruptId{daxo_hal_dma_get_gpdma_interrupt_id(number)},
                               on_dma_interrupt, handle);
    channel->CCR.set(DMA_FLAG_TC);
    return channel;
}

/// `memory_end` is the channel's address register for `buffer`, `request` the port's enable bit.
void start_block(UsartPort usart, uint32_t request, DmaChannel channel, Register& memory_end,
                 const uint8_t* buffer, size_t size) {
    daxo_check(buffer && size != 0 && size <= DMA_CBR1_BNDT.mask());
    daxo::CriticalSection critical;
    usart->CR3.clear(request);
    dma_stop(channel);
    channel->CBR1.write(static_cast<uint32_t>(size));
    memory_end.write(bus_address(buffer));
    // The channel must see what the processor wrote into the buffer.
    cpu_memory_barrier();
    dma_start(channel);
    usart->CR3.set(request);
}

}  // namespace

void daxo_hal_serial_set_tx_callback(DaxoHalSerialHandle* handle, DaxoHalSerialTxCallback callback,
                                     void* context) {
    DaxoHalSerial& serial = serial_state(handle);
    daxo::CriticalSection critical;
    serial.tx_callback = callback;
    serial.tx_callback_context = context;
}

void daxo_hal_serial_set_rx_callback(DaxoHalSerialHandle* handle, DaxoHalSerialRxCallback callback,
                                     void* context) {
    DaxoHalSerial& serial = serial_state(handle);
    daxo::CriticalSection critical;
    serial.rx_callback = callback;
    serial.rx_callback_context = context;
}

void daxo_hal_serial_async_rx_start(DaxoHalSerialHandle* handle, bool report_errors) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    daxo::CriticalSection critical;
    daxo_hal_interrupt_set_isr(port.irq, on_port_interrupt, handle);
    port.periph->CR1.set(USART_CR1_RXFNEIE);
    if (report_errors) port.periph->CR3.set(USART_CR3_EIE);
}

void daxo_hal_serial_async_rx_stop(DaxoHalSerialHandle* handle) {
    const DaxoHalSerialResources& port = serial_resources(handle);
    daxo::CriticalSection critical;
    port.periph->CR1.clear(USART_CR1_RXFNEIE);
    port.periph->CR3.clear(USART_CR3_EIE);
    daxo_hal_interrupt_set_isr(port.irq, nullptr, nullptr);
}

void daxo_hal_serial_dma_init(DaxoHalSerialHandle* handle) {
    DaxoHalSerial& serial = serial_state(handle);
    const DaxoHalSerialResources& port = serial_resources(handle);
    constexpr DmaEnd kMemory{.increment = true, .port = 1};

    serial.dma_tx_channel = take_channel(handle, {.request = port.tx_dma_request,
                                                  .direction = DmaDirection::ToPeripheral,
                                                  .source = kMemory,
                                                  .destination = {port.periph->TDR.address()},
                                                  .priority = DmaPriority::LowMedium,
                                                  .link_port = 1});
    serial.dma_rx_channel = take_channel(handle, {.request = port.rx_dma_request,
                                                  .direction = DmaDirection::FromPeripheral,
                                                  .source = {port.periph->RDR.address()},
                                                  .destination = kMemory,
                                                  .priority = DmaPriority::LowMedium,
                                                  .link_port = 1});
}

void daxo_hal_serial_dma_tx(DaxoHalSerialHandle* handle, const uint8_t* buffer,
                            size_t buffer_size) {
    const DmaChannel channel = serial_state(handle).dma_tx_channel;
    daxo_check(channel != DmaChannel{});
    start_block(serial_resources(handle).periph, USART_CR3_DMAT, channel, channel->CSAR, buffer,
                buffer_size);
}

void daxo_hal_serial_dma_rx_start(DaxoHalSerialHandle* handle, uint8_t* buffer,
                                  size_t buffer_size) {
    const DmaChannel channel = serial_state(handle).dma_rx_channel;
    daxo_check(channel != DmaChannel{});
    start_block(serial_resources(handle).periph, USART_CR3_DMAR, channel, channel->CDAR, buffer,
                buffer_size);
}
