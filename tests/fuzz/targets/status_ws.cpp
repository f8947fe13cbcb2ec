// The status stream's WebSocket: a client's frames after the upgrade, through the server's guard
// of the protocol and Mongoose's framing to the stream's clients, which take commands as JSON and
// send the state as it comes, with pings on the heartbeat and the close after a missed pong. The
// publisher stands in with a message of its own, handed over at once where the real one would hand
// it over from its thread.
#include <mongoose.h>

#include <array>
#include <cstring>
#include <string_view>

#include "applications/services/state_publisher/state_publisher.h"
#include "applications/services/web_server/admission.h"
#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/single_thread.h"
#include "tests/fuzz/web/connection.h"

namespace {

constexpr std::string_view kUpgrade =
    "GET /api/status/ws HTTP/1.1\r\nHost: zelpora\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

constexpr HttpHandler kApi[] = {
    {"status/ws", HttpMethodWebSocket, http_api_status_ws_callback},
};

bool on_api(HttpRequest& request) {
    return http_handle_request(request, kApi);
}

constexpr HttpHandler kRoot[] = {{"/api", HttpMethodAny, on_api}};

void on_event(mg_connection* conn, int event, void* data) {
    HttpConnection{conn}.on_event(event, data, kRoot);
}

// The publisher, with as many transports as the real one.

constexpr size_t kTransports = 16;
constexpr uint8_t kStateMessage[] = {0x0A, 0x04, 0x08, 0x01, 0x10, 0x02};

struct Transport {
    StatePublisherPublishCb callback;
    void* context;
    bool is_paused;
};

std::array<Transport, kTransports> transports;
int publisher;  // Its record: only its address counts.

void publish(Transport& transport) {
    if (transport.is_paused) return;
    ByteArray_t bytes{};
    daxo_check(byte_array_append(&bytes, kStateMessage));
    const SharedByteArray_t* message = shared_byte_array_alloc(&bytes);
    transport.callback(message, transport.context);
    shared_byte_array_release(message);
}

Transport& transport_of(StatePublisherTransportHandle handle) {
    daxo_check(handle < kTransports && transports[handle].callback);
    return transports[handle];
}

/// Reads as a socket gives them, and a client on a slow line.
constexpr size_t kReadSizes[] = {MG_IO_SIZE, 7};
/// Past a heartbeat, which sends a ping, and past another, which closes for want of a pong.
constexpr uint64_t kWaitsMs[] = {1, 10'001, 10'001};

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STATE_PUBLISHER ? &publisher : nullptr;
}

StatePublisherTransportHandle state_publisher_add_transport(StatePublisher*,
                                                            StatePublisherTransportClass, uint32_t,
                                                            RateLimiterLimit,
                                                            StatePublisherPublishCb callback,
                                                            void* context) {
    for (size_t handle = 0; handle < kTransports; ++handle) {
        if (transports[handle].callback) continue;
        transports[handle] = {callback, context, false};
        publish(transports[handle]);  // The front display's picture comes at once.
        return handle;
    }
    daxo_crash("a 17th transport");
}

void state_publisher_del_transport(StatePublisher*, StatePublisherTransportHandle handle) {
    transport_of(handle) = {};
}

void state_publisher_set_paused(StatePublisher*, StatePublisherTransportHandle handle,
                                bool paused) {
    Transport& transport = transport_of(handle);
    const bool resumes = transport.is_paused && !paused;
    transport.is_paused = paused;
    if (resumes) publish(transport);
}

void state_publisher_send_complete_snapshot(StatePublisher*, StatePublisherTransportHandle handle) {
    publish(transport_of(handle));
}

bool state_publisher_serialize_error_message(ByteArray_t* buf, KVZ_Error_Severity,
                                             KVZ_Error_Cause) {
    return byte_array_append(buf, kStateMessage);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    http_api_status_ws_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const size_t read_size : kReadSizes) {
        fuzz::WebConnection client{*web_srv_get_mgr(), on_event};
        client.send({reinterpret_cast<const uint8_t*>(kUpgrade.data()), kUpgrade.size()},
                    kUpgrade.size());
        daxo_check(client.is_websocket());
        client.send({data, size}, read_size);
        for (const uint64_t ms : kWaitsMs) client.wait(ms);
    }
    // Every client that left has let its transport go.
    for (const Transport& transport : transports) daxo_check(!transport.callback);
    return 0;
}
