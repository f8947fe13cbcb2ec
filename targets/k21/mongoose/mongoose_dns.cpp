/*
 * Keeps the resolver of a Mongoose manager in step with the Wi-Fi network's DNS server. A single
 * `DnsFollower`, published as a record at start-up, stores the address from Wi-Fi state changes,
 * and `mongoose_dns_init` turns it into a URL for the manager. That record has to exist before a
 * manager is set up.
 */
#include "targets/k21/mongoose/mongoose_dns.h"

#include <mongoose.h>

#include <atomic>
#include <bit>

#include "applications/services/wifi/wifi.h"
#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_memory.h"

namespace {

/// What `mg_mgr_init` leaves.
constexpr char kLibraryDefault[] = "udp://8.8.8.8:53";

using Octets = std::array<uint8_t, 4>;

class DnsFollower {
public:
    Octets server() const {
        const uint32_t address = address_;
        // Zero stands for no address, as before the first Wi-Fi report. The cast keeps memory
        // order, so on this little-endian core 0x0101A8C0 becomes 192.168.1.1.
        return address ? std::bit_cast<Octets>(address) : product::kDnsServer;
    }

private:
    void on_wifi(const WifiInfo& info) { address_ = info.ip_config.ip4.dns.value; }

    // Declared before `changes_`, so that it is initialised before a report can be stored in it.
    std::atomic<uint32_t> address_ = 0;
    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Subscription<WifiInfo> changes_{wifi_get_state(wifi_),
                                          daxo::bind<&DnsFollower::on_wifi>(this)};
};

bool lies_in_heap(const void* pointer) {
    const DaxoHalMemoryRegion* heap = daxo_hal_memory_get_region(0);
    // A pointer below the heap's start wraps to a huge unsigned value, so one comparison covers
    // both ends. Literals such as `kLibraryDefault` lie outside and must not reach `free`.
    return reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(heap->start) <
           heap->size_bytes;
}

void replace_url(mg_dns& resolver, const char* url) {
    if (lies_in_heap(resolver.url)) free(const_cast<char*>(resolver.url));
    resolver.url = url;
}

}  // namespace

void mongoose_dns_startup() {
    daxo_record_create(RECORD_MONGOOSE_DNS, new DnsFollower);
}

void mongoose_dns_init(mg_mgr* mgr) {
    daxo_check(mgr);
    const Octets server = daxo::Record<DnsFollower>(RECORD_MONGOOSE_DNS)->server();
    replace_url(mgr->dns4,
                mg_mprintf("udp://%d.%d.%d.%d:53", server[0], server[1], server[2], server[3]));

    if (mg_connection* old = std::exchange(mgr->dns4.c, nullptr)) {
        old->is_closing = true;
        // As it closes, at the next poll, its handler would fail the lookups begun until then.
        if (!mgr->active_dns_requests) old->pfn = nullptr;
    }
}

void mongoose_dns_deinit(mg_mgr* mgr) {
    daxo_check(mgr);
    replace_url(mgr->dns4, kLibraryDefault);
}
