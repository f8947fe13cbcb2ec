#include "applications/services/web_server/web_server.h"

#include <mongoose.h>

#include <algorithm>

#include "applications/services/network/network.h"
#include "applications/services/web_server/announcement.h"
#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http_api/root.h"
#include "applications/services/web_server/static_pages.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr daxo::Milliseconds kLongestPoll = 1000ms;

constexpr HttpHandler handlers_root[] = {
    {"/api", HttpMethodAny, http_api_root_callback, http_api_root_hdr_callback},
    {"", HttpMethodGet, http_static_pages_callback},
};

mg_mgr* manager;

void http_event_handler(mg_connection* conn, int event, void* data) {
    if (conn->is_accepted) HttpConnection{conn}.on_event(event, data, handlers_root);
}

int time_to_next_poll() {
    const uint64_t now = mg_millis();
    uint64_t due = now + kLongestPoll.count();
    for (mg_connection* conn = manager->conns; conn; conn = conn->next) {
        if (conn->is_accepted) due = std::min(due, HttpConnection{conn}.due_ms());
    }
    return due > now ? static_cast<int>(due - now) : 0;
}

}  // namespace

mg_mgr* web_srv_get_mgr() {
    return manager;
}

int32_t web_srv_start(void*) {
    NetworkThreadScope network;
    manager = new mg_mgr;
    mg_mgr_init(manager);
    daxo_check(mg_wakeup_init(manager));

    // First, so that early clients wait in the backlog for the card and the other services.
    daxo_check(mg_http_listen(manager, "http://0.0.0.0", http_event_handler, nullptr));
    http_api_root_start();
    web_srv_discovery_init();

    for (;;) mg_mgr_poll(manager, time_to_next_poll());
}
