#include "applications/services/web_server/admission.h"

#include <lwip/ip_addr.h>
#include <mongoose.h>

#include "applications/services/network/connection_share.h"
#include "applications/services/network/network.h"
#include "applications/services/web_server/connection.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpSrv";

// The shares add up to well below the stack's 128 connections and its overload threshold, so the
// cloud, the state stream's transports and the shell keep what they need whatever comes over Wi-Fi.
// Each of the device's own clients on 127.0.0.1 takes two connections of the stack's. Over USB
// there is one peer, the computer; the Wi-Fi network has many, and none takes it all.
constexpr NetworkShares kShares = {{
    {.open = 12, .per_peer = 12},  // Device
    {.open = 24, .per_peer = 24},  // USB
    {.open = 24, .per_peer = 8},   // Wi-Fi
}};

struct Peer {
    NetworkOrigin origin;
    uint32_t address;
};

/// Hold the core lock.
Peer peer_of(const mg_connection* conn) {
    ip_addr_t local;
    local.addr = conn->loc.addr.ip4;
    return {network_origin_of(local), conn->rem.addr.ip4};
}

/// Those that count against a share, and the longest waiting of them.
struct Candidates {
    size_t count = 0;
    mg_connection* longest_waiting = nullptr;

    void add(mg_connection* conn) {
        ++count;
        const HttpConnection connection{conn};
        if (!connection.is_waiting()) return;
        if (!longest_waiting ||
            connection.waiting_since_ms() < HttpConnection{longest_waiting}.waiting_since_ms()) {
            longest_waiting = conn;
        }
    }
};

mg_connection* make_room(mg_connection* conn, NetworkOrigin origin, const Candidates& same_origin,
                         const Candidates& same_peer) {
    const NetworkRoom room =
        network_room(kShares[static_cast<size_t>(origin)], same_origin.count, same_peer.count);
    if (room == NetworkRoom::Free) return nullptr;
    mg_connection* victim =
        (room == NetworkRoom::PeerFull ? same_peer : same_origin).longest_waiting;
    DAXO_LOG_D(kTag, "%s full: %s %lu", network_origin_name(origin), victim ? "dropped" : "refused",
               victim ? victim->id : conn->id);
    return victim ? victim : conn;
}

}  // namespace

mg_connection* http_admit(mg_connection* conn) {
    Candidates same_origin;
    Candidates same_peer;
    Peer peer;
    {
        const NetworkCoreLock lock;
        peer = peer_of(conn);
        for (mg_connection* other = conn->mgr->conns; other; other = other->next) {
            if (other == conn || !other->is_accepted || other->is_closing) continue;
            const Peer other_peer = peer_of(other);
            if (other_peer.origin != peer.origin) continue;
            same_origin.add(other);
            if (other_peer.address == peer.address) same_peer.add(other);
        }
    }
    return make_room(conn, peer.origin, same_origin, same_peer);
}
