#include "applications/services/network/network.h"

#include <lwip/api.h>
#include <lwip/ip.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/prot/ip4.h>
#include <lwip/tcpip.h>
#include <netif/ethernet.h>

#include <atomic>
#include <string_view>

#include "lib/daxo/daxo.h"
#include "targets/k21/mongoose/mongoose_dns.h"
#include "targets/k21/mongoose/mongoose_glue.h"

namespace {

/// The record's value. There is no object behind it.
constexpr uintptr_t kMarker = 0xD00DAD;

constexpr std::string_view kNetifNames[NetworkNetifCount] = {"WL", "EX"};

void check_marker(const Network* instance) {
    daxo_check(reinterpret_cast<uintptr_t>(instance) == kMarker);
}

bool is_netif(const netif& netif, NetworkNetif id) {
    return std::string_view(netif.name, sizeof netif.name) == kNetifNames[id];
}

// The servers grant rights by a connection's addresses, and lwIP accepts the address of any
// interface on every interface.
bool is_misdirected(const ip_hdr& header, const netif& arrived_on) {
    const bool over_wifi = is_netif(arrived_on, NetworkNetifWifi);
    if (!over_wifi && !is_netif(arrived_on, NetworkNetifUsb)) return false;
    if (ip4_addr_isloopback(&header.src) || ip4_addr_isloopback(&header.dest)) return true;

    const netif* usb = over_wifi ? network_find_netif(NetworkNetifUsb) : nullptr;
    return usb && ip4_addr_eq(&header.dest, netif_ip4_addr(usb));
}

// Both interfaces together leave a quarter of the queue to the stack's other messages.
constexpr int kInputShare = TCPIP_MBOX_SIZE * 3 / 8;
// A driver that waited for room hands over frames again once this few of its own are queued: a
// batch at a time, not a thread switch for each frame.
constexpr int kInputResumed = kInputShare / 2;

// A received frame keeps its buffer of the stack's pool for as long as the stack keeps the frame:
// queued, as a segment that waits for those before it, or as data that its reader has not yet
// taken. A flood loses frames, and its senders' later segments then wait out of order, a buffer
// each, for the ones that were lost. So each interface may hold only half of the pool: the other
// keeps room to receive, and one network's flood alone leaves the pool below the threshold at which
// the servers refuse work.
constexpr int kBufferShare = PBUF_POOL_SIZE / 2;

struct InterfaceShare {
    std::atomic<int> frames_waiting;
    std::atomic<int> buffers_held;
    std::atomic<bool> giving_up_out_of_order;
    std::atomic<bool> is_input_held_back;  ///< A frame found the queue's share full.
    NetworkRoomCallback on_room;           ///< Under the core lock.
    void* room_context;
};

constinit InterfaceShare shares[NetworkNetifCount];

NetworkNetif id_of(const netif& arrived_on) {
    return is_netif(arrived_on, NetworkNetifWifi) ? NetworkNetifWifi : NetworkNetifUsb;
}

InterfaceShare& share_of(const netif& arrived_on) {
    return shares[id_of(arrived_on)];
}

// Segments that wait for a lost one before them keep their buffers until the sender sends that
// one again, which a full share would drop as well. So a full share gives up its interface's
// segments that came out of order, as the stack gives up everyone's when its pool runs out; their
// senders send them again.
void give_up_out_of_order(void* packed) {
    const auto network = static_cast<NetworkNetif>(reinterpret_cast<uintptr_t>(packed) & 0xff);
    const auto index = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(packed) >> 8);
    shares[network].giving_up_out_of_order = false;
    const netif* interface = netif_get_by_index(index);  // Null once it is gone.
    for (tcp_pcb* pcb = tcp_active_pcbs; pcb && interface; pcb = pcb->next) {
        if (pcb->ooseq && ip_addr_eq(&pcb->local_ip, netif_ip_addr4(interface))) {
            tcp_free_ooseq(pcb);
        }
    }
}

void make_room_in(const netif& arrived_on) {
    const NetworkNetif network = id_of(arrived_on);
    if (shares[network].giving_up_out_of_order.exchange(true)) return;
    const uintptr_t packed = netif_get_index(&arrived_on) << 8 | network;
    if (tcpip_try_callback(give_up_out_of_order, reinterpret_cast<void*>(packed)) != ERR_OK) {
        shares[network].giving_up_out_of_order = false;
    }
}

/// The stack's view of a frame in a pool buffer. It counts against its interface until the stack
/// frees it, from whichever thread.
struct ReceivedFrame {
    pbuf_custom custom{};  // First: the stack frees it by its pbuf.
    pbuf* buffer = nullptr;
    std::atomic<int>* held = nullptr;
    std::atomic<bool> in_use{false};
};

// No more are ever in use than the pool has buffers.
constinit ReceivedFrame received_frames[PBUF_POOL_SIZE];

ReceivedFrame* take_received_frame() {
    for (ReceivedFrame& frame : received_frames) {
        bool in_use = false;
        if (frame.in_use.compare_exchange_strong(in_use, true)) return &frame;
    }
    return nullptr;
}

void free_received_frame(pbuf* packet) {
    auto* frame = reinterpret_cast<ReceivedFrame*>(packet);
    pbuf_free(frame->buffer);
    --*frame->held;
    frame->in_use = false;
}

/// False when the interface's share of the queue is full. The stack's thread then calls the
/// interface back once it has taken enough of the frames before.
bool take_place_in_queue(InterfaceShare& share) {
    while (++share.frames_waiting > kInputShare) {
        // Marked before the place is given back: the frame of this interface that the stack takes
        // from then on down to kInputResumed calls the driver back. Only if the stack took that
        // many meanwhile is no call coming, and this frame takes its place at once.
        share.is_input_held_back = true;
        if (--share.frames_waiting > kInputResumed) return false;
        if (!share.is_input_held_back.exchange(false)) return false;
    }
    return true;
}

err_t take_frame(pbuf* packet, netif* arrived_on) {
    InterfaceShare& share = share_of(*arrived_on);
    if (--share.frames_waiting <= kInputResumed && share.is_input_held_back.exchange(false) &&
        share.on_room) {
        share.on_room(share.room_context);
    }
    if (arrived_on->flags & (NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET)) {
        return ethernet_input(packet, arrived_on);
    }
    return ip_input(packet, arrived_on);
}

void network_tcpip_init_done_callback(void* semaphore) {
    daxo_check(semaphore);
    daxo_semaphore_release(static_cast<DaxoSemaphore*>(semaphore));
}

}  // namespace

void network_on_system_start() {
    {
        daxo::Semaphore running;
        tcpip_init(network_tcpip_init_done_callback, running.get());
        daxo_check(running.acquire());
    }
    mg_init_early();
    daxo_record_create(RECORD_NETWORK, reinterpret_cast<Network*>(kMarker));
    mongoose_dns_startup();
}

void network_init_current_thread(Network* instance) {
    check_marker(instance);
    netconn_thread_init();
}

void network_deinit_current_thread(Network* instance) {
    check_marker(instance);
    netconn_thread_cleanup();
}

void network_netif_assign_name(netif* netif, NetworkNetif id) {
    daxo_check(netif && id < NetworkNetifCount);
    kNetifNames[id].copy(netif->name, sizeof netif->name);
}

netif* network_find_netif(NetworkNetif id) {
    daxo_check(id < NetworkNetifCount);
    netif* found = netif_list;
    while (found && !is_netif(*found, id)) found = found->next;
    return found;
}

int8_t network_input(pbuf* packet, netif* arrived_on) {
    InterfaceShare& share = share_of(*arrived_on);
    if (!take_place_in_queue(share)) return ERR_WOULDBLOCK;
    const err_t error = tcpip_inpkt(packet, arrived_on, take_frame);
    if (error != ERR_OK) --share.frames_waiting;
    return error;
}

int8_t network_receive(netif* arrived_on, std::span<const uint8_t> frame) {
    const size_t size = frame.size() + ETH_PAD_SIZE;
    if (size > PBUF_POOL_BUFSIZE) return ERR_VAL;
    std::atomic<int>& held = share_of(*arrived_on).buffers_held;
    if (++held > kBufferShare) {
        --held;
        make_room_in(*arrived_on);
        return ERR_MEM;
    }
    pbuf* buffer = pbuf_alloc(PBUF_RAW, size, PBUF_POOL);
    ReceivedFrame* received = buffer ? take_received_frame() : nullptr;
    if (!received) {
        if (buffer) pbuf_free(buffer);
        --held;
        return ERR_BUF;
    }
    pbuf_take_at(buffer, frame.data(), frame.size(), ETH_PAD_SIZE);
    received->buffer = buffer;
    received->held = &held;
    received->custom.custom_free_function = free_received_frame;
    pbuf* packet = pbuf_alloced_custom(PBUF_RAW, size, PBUF_REF, &received->custom, buffer->payload,
                                       buffer->len);
    const err_t error = network_input(packet, arrived_on);
    if (error != ERR_OK) pbuf_free(packet);
    return error;
}

void network_set_room_callback(NetworkNetif id, NetworkRoomCallback callback, void* context) {
    daxo_check(id < NetworkNetifCount);
    const NetworkCoreLock lock;
    shares[id].on_room = callback;
    shares[id].room_context = context;
}

int network_drop_misdirected(pbuf* packet, netif* arrived_on) {
    // lwIP has not checked the length yet, and drops a short packet itself.
    if (packet->len < IP_HLEN) return false;
    if (!is_misdirected(*static_cast<const ip_hdr*>(packet->payload), *arrived_on)) return false;
    pbuf_free(packet);
    return true;
}

NetworkCoreLock::NetworkCoreLock() {
    LOCK_TCPIP_CORE();
}

NetworkCoreLock::~NetworkCoreLock() {
    UNLOCK_TCPIP_CORE();
}
