// A listener's backlog is one queue for every interface, so a storm of connections from one network
// would fill it, and a SYN from another would wait for the peer's retry, a second or more later.
// Each address of the device may therefore hold only a share of the connections that wait to be
// accepted; SYNs beyond it are dropped, and only their sender retries.
#include <lwip/ip.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcp.h>

namespace {

/// Four ways in (USB, Wi-Fi, the device itself, and one to spare) fit into each backlog.
constexpr uint8_t kSharesOfBacklog = 4;

unsigned waiting_for(const tcp_pcb_listen* listener, const ip_addr_t* local) {
    unsigned count = 0;
    for (const tcp_pcb* pcb = tcp_active_pcbs; pcb; pcb = pcb->next) {
        const bool waits = pcb->listener == listener && tcp_is_flag_set(pcb, TF_BACKLOGPEND);
        if (waits && ip_addr_eq(&pcb->local_ip, local)) ++count;
    }
    return count;
}

}  // namespace

signed char lwip_glue_syn_arrived(const tcp_pcb_listen* listener) {
    const unsigned share = listener->backlog / kSharesOfBacklog;
    const bool has_room = waiting_for(listener, ip_current_dest_addr()) < (share ? share : 1);
    return has_room ? ERR_OK : ERR_MEM;
}
