// Requests of the HTTP API as a client's bytes, through the web server's connection code on a
// thread of its stack: Mongoose's HTTP protocol, the connection's stages, routing, the access log,
// the endpoints' own handlers and the reply, until its last byte has left. The connection has no
// socket: what the client sends arrives as the socket loop would read it, and what the server
// queues leaves at once (the fuzz targets' connection). lwIP runs under it as on the device, with
// no interface, for the connection's admission and the stack's load.
#include <lwip/tcpip.h>
#include <mongoose.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "applications/services/device_name/device_name.h"
#include "applications/services/sysctl/sysctl.h"
#include "applications/services/time/time.h"
#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http_api/modules.h"
#include "bench/cortex/count.h"
#include "bench/cortex/memory_drive.h"
#include "lib/daxo/daxo.h"
#include "tests/fuzz/web/connection.h"

namespace {

// The modules that the requests reach, registered as the firmware registers its own below "/api".
constexpr HttpHandler kApiRoutes[] = {
    {"version", HttpMethodGet, http_api_version_callback},
    {"storage", HttpMethodAny, http_api_storage_callback, http_api_storage_hdr_callback},
    {"name", HttpMethodGet | HttpMethodPost, http_api_name_callback},
};

bool on_api(HttpRequest& request) {
    return http_handle_request(request, kApiRoutes);
}

bool on_api_head(HttpRequest& request) {
    return http_handle_headers(request, kApiRoutes);
}

constexpr HttpHandler kRoutes[] = {{"/api", HttpMethodAny, on_api, on_api_head}};

void on_event(mg_connection* conn, int event, void* data) {
    HttpConnection{conn}.on_event(event, data, kRoutes);
}

struct Request {
    const char* figure;
    std::string_view bytes;
    std::string_view status;  ///< The reply's status line begins so,
    std::string_view holds;   ///< and the reply holds this.
};

/// Whether the reply has come whole: as many bytes after its head as the head announces.
bool is_whole(std::string_view reply) {
    constexpr std::string_view kLength = "Content-Length:";
    const size_t body = reply.find("\r\n\r\n");
    const size_t length = reply.find(kLength);
    if (body == reply.npos || length == reply.npos || length > body) return false;
    const size_t announced = strtoul(reply.data() + length + kLength.size(), nullptr, 10);
    return reply.size() - body - 4 == announced;
}

#define HEAD "Host: 192.168.7.1\r\nUser-Agent: curl/8.5.0\r\nAccept: */*\r\n"

constexpr Request kRequests[] = {
    {"HTTP API: GET /api/version, in and out", "GET /api/version HTTP/1.1\r\n" HEAD "\r\n",
     "HTTP/1.1 200", R"({"api_semver":"27.15.0"})"},
    {"HTTP API: POST /api/name with its JSON, in and out",
     "POST /api/name HTTP/1.1\r\n" HEAD
     "Content-Type: application/json\r\nContent-Length: 20\r\n\r\n"
     R"({"name":"Workbench"})",
     "HTTP/1.1 200", R"({"result":"OK"})"},
    {"HTTP API: GET /api/name, in and out", "GET /api/name HTTP/1.1\r\n" HEAD "\r\n",
     "HTTP/1.1 200", R"({"name":"Workbench"})"},
    {"HTTP API: an animation of 15 KiB read from storage, in and out",
     "GET /api/storage/read?path=/ext/apps_assets/shared/animations/transition_select_72x16.anim "
     "HTTP/1.1\r\n" HEAD "\r\n",
     "HTTP/1.1 200", "filename=\"transition_select_72x16.anim\""},
};

#undef HEAD

}  // namespace

/// The device name service's side of the endpoint, whose own work is on its own thread: it keeps
/// the name in memory.
struct DeviceName {
    std::string name = "Zelpora";
};

void device_name_get(DeviceName* instance, DaxoString* name) {
    daxo_string_set_str(name, instance->name.c_str());
}

DeviceNameError device_name_set(DeviceName* instance, const char* name) {
    instance->name = name;
    return DeviceNameErrorNone;
}

/// As a device whose access log was set to list every request with its user agent.
int sysctl_get_websrv_accesslog_level() {
    return 2;
}

LocalTime time_get_local_time(Time*) {
    daxo_crash("the access log read the clock at a level that leaves the time out");
}

BENCH_CASE_ON(WebRequest, 8192, "WebSrv") {
    {
        daxo::Semaphore running;
        tcpip_init([](void* done) { daxo_semaphore_release(static_cast<DaxoSemaphore*>(done)); },
                   running.get());
        daxo_check(running.acquire());
    }
    bench::StorageRecord storage;
    DeviceName name;
    daxo_record_create(RECORD_DEVICE_NAME, &name);
    mg_mgr manager;
    mg_mgr_init(&manager);

    for (const Request& request : kRequests) {
        // Each on a connection of its own, accepted within the figure.
        fuzz::WebConnection* client = nullptr;
        bench::count(request.figure, bench::kNoBudget, [&] {
            client = new fuzz::WebConnection{manager, on_event};
            client->send(
                {reinterpret_cast<const uint8_t*>(request.bytes.data()), request.bytes.size()},
                MG_IO_SIZE);
            client->finish_reply();
        });
        // Kept open for the next request, as the client asked.
        const std::string& reply = client->output();
        if (!client->is_open() || !reply.starts_with(request.status) || !is_whole(reply) ||
            reply.find(request.holds) == reply.npos) {
            bench::fail(request.figure);
        }
        delete client;
    }
    mg_mgr_free(&manager);
    daxo_record_destroy(RECORD_DEVICE_NAME);
}
