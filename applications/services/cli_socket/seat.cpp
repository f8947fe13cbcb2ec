#include "applications/services/cli_socket/seat.h"

#include <array>

#include "applications/services/network/connection_share.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "CliSocketServer";

// Each shell costs a thread and some 40 KiB of heap, so there are few. Over USB there is one peer.
constexpr NetworkShares kShares = {{
    {.open = 2, .per_peer = 2},  // Device
    {.open = 8, .per_peer = 8},  // USB
    {.open = 8, .per_peer = 4},  // Wi-Fi
}};

constexpr size_t kSeatCount = [] {
    size_t count = 0;
    for (const NetworkShare& share : kShares) count += share.open;
    return count;
}();

struct Seat {
    std::atomic<bool> taken;
    // Written only while not taken, on the stack's thread.
    NetworkOrigin origin;
    uint32_t peer;
};

constinit std::array<Seat, kSeatCount> seats{};

}  // namespace

CliSeat CliSeat::take(const tcp_pcb* socket) {
    const NetworkOrigin origin = network_origin_of(socket->local_ip);
    const uint32_t peer = ip_addr_get_ip4_u32(&socket->remote_ip);
    size_t open = 0;
    size_t of_peer = 0;
    Seat* free = nullptr;
    for (Seat& seat : seats) {
        if (!seat.taken.load(std::memory_order_acquire)) {
            free = free ? free : &seat;
        } else if (seat.origin == origin) {
            ++open;
            of_peer += seat.peer == peer;
        }
    }
    if (network_room(kShares[static_cast<size_t>(origin)], open, of_peer) != NetworkRoom::Free) {
        DAXO_LOG_I(kTag, "Refused %s: too many shells over %s", ipaddr_ntoa(&socket->remote_ip),
                   network_origin_name(origin));
        return CliSeat{nullptr};
    }
    daxo_check(free);  // The shares add up to the seats.
    free->origin = origin;
    free->peer = peer;
    free->taken.store(true, std::memory_order_release);
    return CliSeat{&free->taken};
}
