#include "applications/services/web_server/http_api/transport.h"

#include <lwip/netif.h>
#include <mongoose.h>

#include "applications/services/web_server/http_api/modules.h"

namespace {

bool is_ip4(const mg_addr& address, uint32_t ip4) {
    return !address.is_ip6 && address.addr.ip4 == ip4;
}

}  // namespace

bool is_connection_on_netif(const mg_connection* conn, NetworkNetif id) {
    NetworkCoreLock lock;
    const netif* interface = network_find_netif(id);
    if (!interface || ip4_addr_isany(netif_ip4_addr(interface))) return false;
    return is_ip4(conn->loc, ip4_addr_get_u32(netif_ip4_addr(interface)));
}

bool is_connection_local(const mg_connection* conn) {
    return is_ip4(conn->rem, PP_HTONL(IPADDR_LOOPBACK));
}

bool http_api_transport_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const bool is_wifi = is_connection_on_netif(request.conn, NetworkNetifWifi);
    http_reply_jsonf(request.conn, "{\"type\":\"%s\"}\n", is_wifi ? "wifi" : "usb");
    return true;
}
