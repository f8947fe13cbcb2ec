/*
 * Measures lwIP's memory pools against a fixed threshold under the core lock, so that the figures
 * belong to one moment. Only the watched pools count, and one at the threshold is enough for an
 * overload.
 */
#include "applications/services/network/netstat.h"

#include <algorithm>
#include <string_view>

#include "applications/services/network/network.h"
#include "applications/services/network/pool_use.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr std::string_view kWatchedPools[] = {"NETCONN", "SYS_TIMEOUT", "PBUF_POOL"};
constexpr uint32_t kOverloadPercent = 85;

}  // namespace

bool netstat_is_overloaded(NetstatLog log) {
    daxo_check(log < NetstatLogMAX);
    const NetworkCoreLock lock;
    bool overloaded = false;
    for (const memp_desc* pool : memp_pools) {
        const uint32_t percent = pool_use_percent(*pool->stats);
        if (percent < kOverloadPercent || !netstat_is_pool_monitored(pool->desc)) continue;
        overloaded = true;
        // The walk goes on after the first hit, so that each overloaded pool gets its own warning.
        if (log == NetstatLogNever) continue;
        DAXO_LOG_W("Netstat",
                   "Overload: pool %s: %" PRIu32 "/%" PRIu32 "(%" PRIu32 "%% >= %" PRIu32 "%%)",
                   pool->desc, pool->stats->used, pool->stats->avail, percent, kOverloadPercent);
    }
    return overloaded;
}

bool netstat_is_pool_monitored(const char* pool_name) {
    daxo_check(pool_name);
    // Whole names are compared: "PBUF" does not match "PBUF_POOL".
    return std::ranges::count(kWatchedPools, std::string_view(pool_name)) > 0;
}
