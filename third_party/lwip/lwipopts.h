// lwIP's configuration. Its port onto the runtime is in targets/k21/lwip/.
#pragma once

// Threads
#define TCPIP_THREAD_NAME "LwipWorker"
#define TCPIP_THREAD_STACKSIZE 8192
#define TCPIP_MBOX_SIZE 64
#define DEFAULT_RAW_RECVMBOX_SIZE 8
#define DEFAULT_UDP_RECVMBOX_SIZE 16
#define DEFAULT_TCP_RECVMBOX_SIZE 32
#define DEFAULT_ACCEPTMBOX_SIZE 64
#define LWIP_TCPIP_CORE_LOCKING 1
#define LWIP_NETCONN_SEM_PER_THREAD 1
#define LWIP_ASSERT_CORE_LOCKED() sys_check_core_locking()
#define LWIP_MARK_TCPIP_THREAD() sys_mark_tcpip_thread()

// Memory. The pools take most of the static RAM, so the stack's heap, which holds all that is being
// sent, is one block of the firmware's. Traffic can exhaust that block and nothing else.
#define MEM_ALIGNMENT __SIZEOF_POINTER__
#define MEM_SIZE (160 * 1024)
#define LWIP_RAM_HEAP_POINTER lwip_glue_allocate_heap()
#define MEMP_NUM_RAW_PCB 8
#define MEMP_NUM_UDP_PCB 32
#define MEMP_NUM_TCP_PCB 128
#define MEMP_NUM_TCP_PCB_LISTEN 16
#define MEMP_NUM_TCP_SEG 512
#define MEMP_NUM_REASSDATA 32
#define MEMP_NUM_NETBUF 128
#define MEMP_NUM_NETCONN 128
#define MEMP_NUM_TCPIP_MSG_API 128
#define MEMP_NUM_TCPIP_MSG_INPKT 128
#define MEMP_NUM_ARP_QUEUE 60
#define MEMP_NUM_IGMP_GROUP 16
#define MEMP_NUM_SYS_TIMEOUT 40
#define MEMP_NUM_NETDB 8
#define MEMP_NUM_PBUF 128
#define PBUF_POOL_SIZE 128
#define PBUF_POOL_BUFSIZE 1532
#define LWIP_STATS_DISPLAY 1  // Keeps the pools' names.

// Interfaces
#define ETH_PAD_SIZE 2               // Aligns the IP header.
#define LWIP_NETIF_TX_SINGLE_PBUF 1  // A frame of the Wi-Fi link is sent from one buffer.
#define LWIP_SUPPORT_CUSTOM_PBUF 1   // Received frames count against their interface's share.
#define LWIP_NETIF_LOOPBACK 1
#define LWIP_NETIF_HOSTNAME 1
#define LWIP_NETIF_STATUS_CALLBACK 1
#define LWIP_NETIF_EXT_STATUS_CALLBACK 1
#define LWIP_NUM_NETIF_CLIENT_DATA 1  // The mDNS responder's.
#define ARP_QUEUEING 1
// One ARP table serves both networks, and a new neighbour takes the oldest entry. Each network
// keeps this many of its own however many new neighbours the other brings (our patch to etharp.c),
// so that the USB link's three leases, or the Wi-Fi gateway and two peers, are still answered.
#define ARP_TABLE_SIZE 10
#define ETHARP_NETIF_RESERVE 3
#define LWIP_HOOK_IP4_INPUT(packet, netif) network_drop_misdirected(packet, netif)

// Protocols
#define LWIP_RAW 1
#define LWIP_IGMP 1
#define LWIP_DNS 1
#define LWIP_DHCP 1
#define LWIP_DHCP_DOES_ACD_CHECK 0  // Probing would add several seconds to each connect.
#define IP_REASS_MAX_PBUFS 32
#define LWIP_CHKSUM_ALGORITHM 3
#define LWIP_MDNS_RESPONDER 1
#define LWIP_MDNS_SEARCH 0
#define MDNS_MAX_SERVICES 4

// TCP. Six connections with full windows stay below the buffer pool's overload threshold.
#define TCP_MSS 1460
#define TCP_WND (16 * TCP_MSS)
#define TCP_SND_BUF (8 * TCP_MSS)
// A segment that the reader has taken is acknowledged at once: lwIP opens the window again only by
// a whole segment of the connection's (over Wi-Fi, shorter than TCP_MSS), and now announces each
// such step. Otherwise a lone full segment waits for the delayed acknowledgement, up to a timer
// tick of 250 ms, and a peer with Nagle's algorithm holds the short segment behind it as long:
// every request larger than one segment.
#define TCP_WND_UPDATE_THRESHOLD 1
#define TCP_OOSEQ_MAX_PBUFS 16
#define TCP_LISTEN_BACKLOG 1
#define LWIP_TCP_KEEPALIVE 1
#define LWIP_HOOK_TCP_ISN lwip_glue_tcp_isn
#define LWIP_HOOK_TCP_INPACKET_PCB(pcb, header, options, first, second, segment) \
    lwip_glue_tcp_segment_arrived(pcb, header)

// Sockets, as lwip_socket() and so on. The plain names are macros that would rename every member
// called read or close; a C file that wants them defines LWIP_COMPAT_SOCKETS as 1.
#ifndef LWIP_COMPAT_SOCKETS
#define LWIP_COMPAT_SOCKETS 0
#endif
#define LWIP_POSIX_SOCKETS_IO_NAMES LWIP_COMPAT_SOCKETS
#define LWIP_SOCKET_POLL 0
#define LWIP_SO_RCVTIMEO 1
#define LWIP_SO_SNDTIMEO 1
#define SO_REUSE 1
