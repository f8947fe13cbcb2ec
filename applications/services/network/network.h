/// The IP stack, lwIP. Its record says that it runs; it is never stopped.
///
/// Sockets and netconns need `network_init_current_thread`. Everything else of lwIP needs the core
/// lock, which lwIP's own callbacks already hold.
#pragma once

#include <cstdint>
#include <span>

#include "lib/daxo/record.h"

inline constexpr char RECORD_NETWORK[] = "network";

struct Network;
struct netif;
struct pbuf;

enum NetworkNetif : uint8_t {
    NetworkNetifWifi,
    NetworkNetifUsb,
    NetworkNetifCount,
};

/// Lets the calling thread use sockets and netconns. A second call does nothing.
void network_init_current_thread(Network* instance);

/// Undoes that. A thread that ends calls it first.
void network_deinit_current_thread(Network* instance);

/// Gives an interface the two-letter name by which it is found. For its set-up callback.
void network_netif_assign_name(netif* netif, NetworkNetif id);

/// Null until that interface has been added. Hold the core lock.
netif* network_find_netif(NetworkNetif id);

/// In place of `tcpip_input` for an interface: hands a received frame to the stack's thread, but
/// lets no interface hold more than its share of the stack's queue, so that a flood on one network
/// leaves room for the other's frames. ERR_WOULDBLOCK when the share is full, ERR_MEM when the
/// queue is; the caller frees the frame.
int8_t network_input(pbuf* packet, netif* arrived_on);

/// How an interface's driver hands over a received Ethernet frame, from any thread: copies it into
/// a buffer of the stack's pool and queues it with `network_input`. No interface holds more than
/// half of those buffers, however long the stack keeps its frames, so that a flood on one network
/// leaves the other room to receive. ERR_MEM when its share of the buffers, or the whole queue, is
/// full, ERR_BUF when the pool is used up, ERR_VAL for a frame longer than a buffer: it is lost.
/// ERR_WOULDBLOCK when its share of the queue is full: the stack is only behind, and a driver that
/// can keep the frame hands it over again once the interface's room callback has run; one that
/// cannot loses it.
int8_t network_receive(netif* arrived_on, std::span<const uint8_t> frame);

/// Runs on the stack's thread, with the core lock held, once the stack has taken enough of an
/// interface's queued frames after one was refused with ERR_WOULDBLOCK. It must not wait.
using NetworkRoomCallback = void (*)(void* context);

/// For a driver that keeps refused frames. Hold no core lock; null takes the callback away.
void network_set_room_callback(NetworkNetif id, NetworkRoomCallback callback, void* context);

/// Holds lwIP's core lock for a scope. It is not recursive.
class [[nodiscard]] NetworkCoreLock : daxo::Pinned {
public:
    NetworkCoreLock();
    ~NetworkCoreLock();
};

/// Waits for the stack and lets the calling thread use sockets, for a scope.
class [[nodiscard]] NetworkThreadScope {
public:
    NetworkThreadScope() { network_init_current_thread(network_); }
    ~NetworkThreadScope() { network_deinit_current_thread(network_); }

private:
    daxo::Record<Network> network_{RECORD_NETWORK};
};
