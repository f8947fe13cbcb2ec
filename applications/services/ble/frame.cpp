#include "applications/services/ble/frame.h"

namespace ble {
namespace {

constexpr size_t kMaxRecordSize = 1004;
constexpr uint32_t kSendTimeoutMs = 1000;

}  // namespace

std::optional<Frame> parse_frame(ByteView record) {
    if (record.size() > kMaxRecordSize) return {};
    const auto header = take<BleIntercomFrameHeader>(record);
    if (!header || header->data_size > record.size()) return {};
    if (header->source == BleIntercomFrameSourceUnknown) return {};
    if (header->frame_type == BleIntercomFrameTypeUnknown) return {};
    return Frame{*header, Bytes(record.begin(), record.begin() + header->data_size)};
}

bool send_frame(IntercomChannel* channel, BleIntercomFrameHeader header, ByteView data) {
    header.data_size = data.size();
    Bytes record;
    append(record, bytes_of(header));
    append(record, data);
    return intercom_tx(channel, record.data(), record.size(), kSendTimeoutMs) == record.size();
}

}  // namespace ble
