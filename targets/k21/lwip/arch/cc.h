/// What lwIP asks of the compiler and the C library, and the functions that lwipopts.h names.
#pragma once

#include <stdint.h>
#include <sys/select.h>
#include <sys/time.h>

#define LWIP_ERRNO_STDINCLUDE 1
#define LWIP_TIMEVAL_PRIVATE 0
#define LWIP_NO_CTYPE_H 1

#define LWIP_RAND() lwip_glue_rand()
#define LWIP_PLATFORM_DIAG(arguments) lwip_glue_log arguments
#define LWIP_PLATFORM_ASSERT(message) lwip_glue_crash(message)

#ifdef __cplusplus
extern "C" {
#endif

struct ip4_addr;
struct netif;
struct pbuf;
struct tcp_hdr;
struct tcp_pcb;

uint32_t lwip_glue_rand(void);
void lwip_glue_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lwip_glue_crash(const char* message) __attribute__((noreturn));
void* lwip_glue_allocate_heap(void);

void sys_mark_tcpip_thread(void);

/// Stops the system in an interrupt and, once the stack runs, without the core lock.
void sys_check_core_locking(void);

/// Sees each TCP segment for a known connection or listener first; anything but 0 (ERR_OK) drops
/// it. `header` is in host order.
signed char lwip_glue_tcp_segment_arrived(struct tcp_pcb* pcb, const struct tcp_hdr* header);

/// A new connection's first sequence number: the time and a keyed hash of its addresses and ports.
uint32_t lwip_glue_tcp_isn(const struct ip4_addr* local_ip, uint16_t local_port,
                           const struct ip4_addr* remote_ip, uint16_t remote_port);

/// Sees each IPv4 packet first; nonzero when it has freed it. The network service defines it.
int network_drop_misdirected(struct pbuf* packet, struct netif* arrived_on);

#ifdef __cplusplus
}
#endif
