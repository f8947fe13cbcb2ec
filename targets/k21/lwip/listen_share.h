#pragma once

#include <lwip/tcp.h>

/// For a SYN that reached `listener`: 0 (ERR_OK) while the address that it reached has room in the
/// backlog, else an error, and the SYN is to be dropped.
signed char lwip_glue_syn_arrived(const tcp_pcb_listen* listener);
