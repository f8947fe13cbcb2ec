// The records that the co-processor sends on the link's Bluetooth channel: each is read as a frame,
// and a service's frame updates this side's copy of the phone's UART service, whose "Uart Rx" value
// is what the HTTP repeater forwards. Every frame that the service answers with reads back whole.
// The input is a series of records, each behind its size as two bytes, little end first.
#include <cstring>
#include <vector>

#include "applications/services/ble/ble.h"
#include "applications/services/ble/frame.h"
#include "applications/services/ble/gatt_service.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr BleCharacteristicConfig kNordicUart[] = {
    {"Uart Rx", kBleUartMaxDataSize},
    {"Uart Tx", kBleUartMaxDataSize},
    {"Uart Cnt", 4},
};
constexpr BleServiceConfig kService = {BleServiceIndexNordicUart, "Nordic UART", kNordicUart};

/// Any address: the channel is only passed through.
IntercomChannel* const kChannel = reinterpret_cast<IntercomChannel*>(0x1000);

size_t sent_frames;

struct Phone {
    void on_service(ble::GattService&) {}
    void on_rx(size_t size, const void* data) {
        daxo_check(size <= kBleUartMaxDataSize && (data || size == 0));
    }
} phone;

}  // namespace

void* fuzz_record(const char*) {
    return nullptr;
}

size_t intercom_tx(IntercomChannel* channel, const void* data, size_t size, uint32_t) {
    daxo_check(channel == kChannel);
    const auto frame = ble::parse_frame(ble::bytes_at(data, size));
    daxo_check(frame && frame->header.source == BleIntercomFrameSourceService &&
               frame->header.service_index == BleServiceIndexNordicUart);
    ++sent_frames;
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ble::GattService service{kService, nullptr, daxo::bind<&Phone::on_service>(&phone)};
    service.set_update_callback(0, daxo::bind<&Phone::on_rx>(&phone));
    sent_frames = 0;
    service.init(kChannel);
    daxo_check(sent_frames == 1);

    ble::ByteView records{data, size};
    while (records.size() >= 2) {
        const size_t length = std::min<size_t>(records[0] | records[1] << 8, records.size() - 2);
        const ble::ByteView record = records.subspan(2, length);
        records = records.subspan(2 + length);
        const auto frame = ble::parse_frame(record);
        if (!frame) continue;
        daxo_check(sizeof frame->header + frame->data.size() <= record.size());
        if (frame->header.source == BleIntercomFrameSourceService &&
            frame->header.service_index == BleServiceIndexNordicUart) {
            service.process(*frame);
        }
    }
    service.deinit();
    return 0;
}
