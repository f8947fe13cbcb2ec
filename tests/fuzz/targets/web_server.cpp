// A client's bytes through the web server's connection handling to its replies: Mongoose's HTTP
// and WebSocket protocols, the connection's stages and limits, routing, the access log and the
// replies, with endpoints of each kind (a JSON body, a query, a streamed upload, a reply that
// waits, a WebSocket). The endpoint modules themselves stand on services and are not here.
// Each input is sent once whole and once in small reads, then the clock runs past every limit.
#include "applications/services/web_server/web_server.h"

#include <mongoose.h>

#include "applications/services/web_server/admission.h"
#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http.h"
#include "tests/fuzz/single_thread.h"
#include "tests/fuzz/web/connection.h"
#include "tests/fuzz/web/endpoints.h"

namespace {

void on_event(mg_connection* conn, int event, void* data) {
    HttpConnection{conn}.on_event(event, data, fuzz::kRootRoutes);
}

/// Reads as a socket gives them, and a client on a slow line.
constexpr size_t kReadSizes[] = {MG_IO_SIZE, 7};
constexpr uint64_t kWaitsMs[] = {1, 11'000, 600'000};

}  // namespace

void* fuzz_record(const char*) {
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const size_t read_size : kReadSizes) {
        fuzz::WebConnection client{*web_srv_get_mgr(), on_event};
        client.send({data, size}, read_size);
        for (const uint64_t ms : kWaitsMs) client.wait(ms);
    }
    return 0;
}
