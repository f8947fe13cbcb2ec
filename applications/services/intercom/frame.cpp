#include "applications/services/intercom/frame.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kDumpBytesPerLine = 32;

uint16_t compute_check(const IntercomFrame& frame) {
    const std::span covered{reinterpret_cast<const uint8_t*>(&frame),
                            offsetof(IntercomFrame, data) + frame.data_size};
    uint16_t check = 0;
    for (const uint8_t byte : covered) {
        // The polynomial is so short that a byte's remainder is a product: no table is needed.
        const unsigned top = byte ^ (check >> 8);
        check = static_cast<uint16_t>((check << 8) ^ (top << 2) ^ (top << 1) ^ top);
    }
    return check;
}

}  // namespace

size_t intercom_build_frame(IntercomFrame* frame, IntercomChannelId channel_id, const void* data,
                            size_t data_size) {
    const size_t taken = std::min(data_size, sizeof frame->data);
    std::memcpy(frame->data, data, taken);
    frame->channel_id = channel_id;
    frame->data_size = static_cast<uint16_t>(taken);
    frame->check = compute_check(*frame);
    return taken;
}

bool intercom_frame_is_valid(const IntercomFrame* frame) {
    return frame->data_size <= sizeof frame->data && frame->check == compute_check(*frame);
}

void intercom_dump_frame(const IntercomFrame* frame) {
    // One text, so that no other thread's line lands in the middle of it.
    daxo::String text;
    daxo_string_printf(text, "chan : %hhu\r\nsize : %hu\r\ndata : \r\n", frame->channel_id,
                       frame->data_size);
    for (size_t i = 0; i < sizeof frame->data; ++i) {
        const bool new_line = i != 0 && i % kDumpBytesPerLine == 0;
        daxo_string_cat_printf(text, "%s%02X ", new_line ? "\r\n" : "", frame->data[i]);
    }
    daxo_string_cat_printf(text, "\r\ncheck: 0x%04X\r\n", frame->check);
    daxo_log_puts(text.c_str());
}
