#include "applications/services/web_server/websocket.h"

#include <mongoose.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/utf8.h"

namespace {

constexpr char kTag[] = "WebSocket";

constexpr uint8_t kFinal = 0x80;
constexpr uint8_t kReservedBits = 0x70;  ///< No extension is ever agreed on.
constexpr uint8_t kOpcodeBits = 0x0F;
constexpr uint8_t kMasked = 0x80;
constexpr uint8_t kLengthBits = 0x7F;
constexpr uint8_t kControlOpcodes = 0x08;
constexpr size_t kMaxControlPayload = 125;
constexpr size_t kMaxReasonSize = 123;
constexpr size_t kMaskSize = 4;
constexpr size_t kCloseCodeSize = 2;

/// The most of a message that the device holds while it gathers it. Mongoose would drop a
/// connection whose input grew past its limit without a word; such a message is failed with 1009
/// before that. Commands are small JSON objects, far below.
constexpr size_t kMaxMessageSize = 128 * 1024;
static_assert(kMaxMessageSize + 2 * MG_IO_SIZE < MG_MAX_RECV_SIZE);

/// Mongoose's own handler of WebSocket frames, which the guard runs after its checks.
mg_event_handler_t websocket_protocol;

struct FrameHead {
    uint8_t flags;
    bool is_masked;
    size_t header_size;
    uint64_t payload_size;

    uint8_t opcode() const { return flags & kOpcodeBits; }
    bool is_final() const { return flags & kFinal; }
    bool is_control() const { return opcode() & kControlOpcodes; }
};

/// The head of the frame at the start of `bytes`, once all of it has arrived.
std::optional<FrameHead> read_head(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2) return {};
    FrameHead head{bytes[0], (bytes[1] & kMasked) != 0, 2, uint64_t(bytes[1] & kLengthBits)};
    const size_t extended = head.payload_size == 126 ? 2 : head.payload_size == 127 ? 8 : 0;
    if (bytes.size() < 2 + extended) return {};
    if (extended) head.payload_size = 0;
    for (size_t at = 0; at < extended; ++at)
        head.payload_size = head.payload_size << 8 | bytes[2 + at];
    head.header_size = 2 + extended + (head.is_masked ? 4 : 0);
    return head;
}

/// What is wrong with the frame, given whether a fragmented message is under way; null if nothing.
const char* fault_of(const FrameHead& head, bool is_fragmented) {
    if (head.flags & kReservedBits) return "reserved bits set";
    if (!head.is_masked) return "unmasked frame";
    switch (head.opcode()) {
    case WEBSOCKET_OP_CONTINUE: return is_fragmented ? nullptr : "continuation without a start";
    case WEBSOCKET_OP_TEXT:
    case WEBSOCKET_OP_BINARY:
        return is_fragmented ? "new message inside a fragmented one" : nullptr;
    case WEBSOCKET_OP_CLOSE:
    case WEBSOCKET_OP_PING:
    case WEBSOCKET_OP_PONG:
        if (!head.is_final()) return "fragmented control frame";
        if (head.payload_size > kMaxControlPayload) return "control frame too long";
        if (head.opcode() == WEBSOCKET_OP_CLOSE && head.payload_size == 1) return "bad close";
        return nullptr;
    default: return "unknown opcode";
    }
}

/// Whether a peer may send the close code: those the protocol defines for a Close frame, the
/// registered ones and those of applications. 1005, 1006 and 1015 only ever stand in for a missing
/// code.
bool is_sendable_close_code(uint16_t code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

/// What is wrong with a Close frame's code and reason, which Mongoose would echo as they came;
/// null if nothing. `payload` is still masked.
std::optional<std::pair<WebSocketCloseCode, const char*>> close_fault_of(
    std::span<const uint8_t> mask, std::span<const uint8_t> payload) {
    if (payload.size() < kCloseCodeSize) return {};
    std::array<char, kMaxControlPayload> data{};
    for (size_t at = 0; at < payload.size(); ++at)
        data[at] = char(payload[at] ^ mask[at % kMaskSize]);
    const uint16_t code = uint16_t(uint8_t(data[0]) << 8 | uint8_t(data[1]));
    if (!is_sendable_close_code(code)) return {{WebSocketCloseProtocolError, "bad close code"}};
    if (!utf8_is_valid({data.data() + kCloseCodeSize, payload.size() - kCloseCodeSize})) {
        return {{WebSocketCloseInvalidData, "close reason is not UTF-8"}};
    }
    return {};
}

void fail(mg_connection* conn, WebSocketCloseCode code, const char* fault) {
    DAXO_LOG_W(kTag, "Failing a connection: %s", fault);
    websocket_close(conn, code, fault);
}

/// Checks each frame that has arrived whole enough to judge, before Mongoose acts on any of them.
bool frames_are_sound(mg_connection* conn) {
    // Mongoose gathers a fragmented message at the start of the input; new frames follow it.
    size_t at = reinterpret_cast<size_t>(conn->pfn_data);
    bool is_fragmented = at != 0;
    while (at < conn->recv.len) {
        const auto head = read_head({conn->recv.buf + at, conn->recv.len - at});
        if (!head) return true;
        if (const char* fault = fault_of(*head, is_fragmented)) {
            fail(conn, WebSocketCloseProtocolError, fault);
            return false;
        }
        // Fragments gather at the start of the input, so the frame's end is what the message
        // holds by then.
        if (!head->is_control() &&
            head->payload_size > kMaxMessageSize - std::min(at, kMaxMessageSize)) {
            fail(conn, WebSocketCloseMessageTooBig, "message too big");
            return false;
        }
        if (!head->is_control()) is_fragmented = !head->is_final();
        const size_t left = conn->recv.len - at;
        if (left < head->header_size || head->payload_size > left - head->header_size) return true;
        if (head->opcode() == WEBSOCKET_OP_CLOSE) {
            const uint8_t* payload = conn->recv.buf + at + head->header_size;
            if (const auto fault = close_fault_of({payload - kMaskSize, kMaskSize},
                                                  {payload, size_t(head->payload_size)})) {
                fail(conn, fault->first, fault->second);
                return false;
            }
        }
        at += head->header_size + head->payload_size;
    }
    return true;
}

void guarded_protocol(mg_connection* conn, int event, void* data) {
    if (event == MG_EV_READ && (conn->is_draining || !frames_are_sound(conn))) {
        conn->recv.len = 0;  // What follows a fault is not read.
        return;
    }
    websocket_protocol(conn, event, data);
}

}  // namespace

void websocket_close(mg_connection* conn, WebSocketCloseCode code, std::string_view reason) {
    if (conn->is_draining) return;  // Only one Close goes out.
    reason = reason.substr(0, kMaxReasonSize);
    std::array<uint8_t, 2 + kMaxReasonSize> payload{uint8_t(code >> 8), uint8_t(code & 0xFF)};
    std::ranges::copy(reason, payload.begin() + 2);
    mg_ws_send(conn, payload.data(), 2 + reason.size(), WEBSOCKET_OP_CLOSE);
    conn->is_draining = 1;
}

void websocket_guard(mg_connection* conn) {
    daxo_check(conn->is_websocket && conn->pfn);
    if (conn->pfn == guarded_protocol) return;
    websocket_protocol = conn->pfn;
    conn->pfn = guarded_protocol;
}

bool websocket_admits(mg_connection* conn, const mg_ws_message* message) {
    if (conn->is_draining) return false;
    const bool is_text = (message->flags & kOpcodeBits) == WEBSOCKET_OP_TEXT;
    if (is_text && !utf8_is_valid({message->data.buf, message->data.len})) {
        DAXO_LOG_W(kTag, "Failing a connection: text that is not UTF-8");
        websocket_close(conn, WebSocketCloseInvalidData, "text is not UTF-8");
        return false;
    }
    return true;
}
