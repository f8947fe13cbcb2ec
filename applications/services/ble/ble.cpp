#include "applications/services/ble/ble.h"

#include "applications/services/ble/service.h"

namespace {

ble::GattService& uart(Ble* ble, BleUartChannel channel) {
    daxo_check(ble && channel <= BleUartChannelHM10);
    return ble->service(channel == BleUartChannelNordic ? BleServiceIndexNordicUart
                                                        : BleServiceIndexHm10Uart);
}

}  // namespace

bool ble_get_state(Ble* ble, BleState* state) {
    daxo_check(ble && state);
    return ble->call(BleCommandGetStatus, state);
}

bool ble_start(Ble* ble) {
    daxo_check(ble);
    return ble->call(BleCommandEnable);
}

bool ble_stop(Ble* ble) {
    daxo_check(ble);
    return ble->call(BleCommandDisable);
}

bool ble_forget(Ble* ble) {
    BleState state{};
    if (!ble_get_state(ble, &state)) return false;
    const bool is_paired =
        state.status == BleServiceStatusConnectable || state.status == BleServiceStatusConnected;
    return is_paired && ble->call(BleCommandForgetPairing);
}

DaxoPubSub* ble_get_pubsub(Ble* ble) {
    daxo_check(ble);
    return ble->pubsub();
}

void ble_uart_tx_data(Ble* ble, BleUartChannel channel, const void* data, size_t size) {
    uart(ble, channel).write(ble::kUartTx, ble::bytes_at(data, size));
}

void ble_uart_set_rx_callback(Ble* ble, BleUartChannel channel, BleDataUpdatedCallback callback,
                              void* context) {
    uart(ble, channel).set_update_callback(ble::kUartRx, {callback, context});
}

void ble_uart_set_tx_done_callback(Ble* ble, BleUartChannel channel,
                                   BleDataTransmitDoneCallback callback, void* context) {
    uart(ble, channel).set_done_callback(ble::kUartTx, {callback, context});
}

void ble_uart_set_session_callback(Ble* ble, BleDataUpdatedCallback callback, void* context) {
    uart(ble, BleUartChannelNordic).set_update_callback(ble::kUartCounter, {callback, context});
}

void ble_uart_session_set_value(Ble* ble, uint32_t session) {
    uart(ble, BleUartChannelNordic).write(ble::kUartCounter, ble::bytes_of(session));
}

int32_t ble_srv(void*) {
    auto* ble = new Ble;
    daxo_record_create(RECORD_BLE, ble);
    ble->run();
    return 0;
}
