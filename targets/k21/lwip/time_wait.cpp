// A connection that was closed here lingers in TIME-WAIT, and lwIP answers a new connection's SYN
// for the same addresses with a bare ACK, which the peer refuses. A computer that reuses its port
// at once (Linux does on loopback, and any busy client may) is then stuck for the whole wait. So a
// SYN that begins after all that the old connection sent ends the old one, as other stacks do; the
// peer's next try finds only the listener.
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcp.h>

#include "targets/k21/lwip/listen_share.h"

signed char lwip_glue_tcp_segment_arrived(tcp_pcb* pcb, const tcp_hdr* header) {
    const uint8_t flags = TCPH_FLAGS(header);
    if (pcb->state == LISTEN && (flags & (TCP_SYN | TCP_ACK | TCP_RST)) == TCP_SYN) {
        return lwip_glue_syn_arrived(reinterpret_cast<tcp_pcb_listen*>(pcb));
    }
    if (pcb->state != TIME_WAIT) return ERR_OK;
    if ((flags & (TCP_SYN | TCP_ACK | TCP_RST)) != TCP_SYN) return ERR_OK;
    if (!TCP_SEQ_GT(header->seqno, pcb->rcv_nxt)) return ERR_OK;
    tcp_abort(pcb);  // In TIME-WAIT this only frees it.
    return ERR_ABRT;
}
