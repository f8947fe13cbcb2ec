// The services under the web server's connections, as on a device at rest: the network has room,
// the heap is the firmware's, every connection is admitted, and the access log asks for every
// request with its user agent.
#include <lwip/sockets.h>

#include "applications/services/network/connection_share.h"
#include "applications/services/network/netstat.h"
#include "applications/services/sysctl/sysctl.h"
#include "applications/services/time/time.h"
#include "applications/services/web_server/admission.h"
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/core/memmgr.h"
#include "tests/fuzz/web/connection.h"

namespace {

constexpr size_t kHeapSize = 2200 * 1024;
constexpr size_t kLeftForOthers = 128 * 1024;

}  // namespace

size_t memmgr_get_total_heap() {
    return kHeapSize;
}

bool memmgr_can_allocate(size_t size) {
    return size > 0 && size <= kHeapSize - kLeftForOthers;
}

bool netstat_is_overloaded(NetstatLog) {
    return false;
}

void network_reset_socket(int) {}

int sysctl_get_websrv_accesslog_level() {
    return 2;
}

extern "C" int lwip_setsockopt(int, int, int, const void*, socklen_t) {
    return 0;
}

LocalTime time_get_local_time(Time*) {
    daxo_crash("the access log read the clock at a level that leaves the time out");
}

mg_mgr* web_srv_get_mgr() {
    static mg_mgr* const manager = [] {
        auto* made = new mg_mgr;
        mg_mgr_init(made);
        mg_log_set_fn([](char, void*) {}, nullptr);  // Its dumps of bad requests slow the runs.
        return made;
    }();
    return manager;
}

mg_connection* http_admit(mg_connection*) {
    return nullptr;
}
