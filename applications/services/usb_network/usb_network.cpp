// The USB link as the IP stack sees it.
#include "applications/services/usb_network/usb_network.h"

#include <lwip/apps/lwiperf.h>
#include <lwip/etharp.h>
#include <lwip/prot/iana.h>
#include <lwip/tcpip.h>

#include <algorithm>

#include "applications/services/network/network.h"
#include "applications/services/usb_network/settings.h"
#include "applications/services/usb_network/usb_link.h"
#include "lib/daxo/daxo.h"
#include "lib/network/dhcp_server.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

constexpr char kTag[] = "UsbNet";
constexpr uint16_t kMtu = 1514;
constexpr int kDhcpStartAttempts = 10;

// Set once and kept for good. The USB thread creates it before it starts TinyUSB, so the callbacks
// find it in place.
UsbNetwork* usb_network = nullptr;

err_t send_frame(netif*, pbuf* frame) {
    // The padding only aligns the headers in memory and must not go out on the wire. It is put
    // back after the send because the stack still owns the frame and may send it again.
    pbuf_remove_header(frame, ETH_PAD_SIZE);
    const bool queued = usb_service_send(frame);
    pbuf_add_header(frame, ETH_PAD_SIZE);
    return queued ? ERR_OK : ERR_IF;
}

// Called from within `netif_add`. Outgoing IP packets go to `etharp_output`, which finds the
// hardware address and then passes the finished frame to `send_frame`.
err_t set_up_interface(netif* netif) {
    netif->mtu = kMtu;
    netif->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_IGMP;
    network_netif_assign_name(netif, NetworkNetifUsb);
    netif->output = etharp_output;
    netif->linkoutput = send_frame;
    return ERR_OK;
}

}  // namespace

struct UsbNetwork {
    UsbNetwork() {
        // Loaded before the core lock is taken, since waiting for storage under it would hold up
        // the whole IP stack.
        const UsbNetworkIpConfig ip = usb_network_settings_load().ip_config;
        {
            const NetworkCoreLock lock;
            // The factory's address is the computer's end of the link.
            std::copy_n(daxo_hal_version_get_usb_mac(), ETH_HWADDR_LEN, netif_.hwaddr);
            // Flips the lowest bit so that the two ends differ: a computer's address ending in
            // 0x42 gives the device 0x43.
            netif_.hwaddr[ETH_HWADDR_LEN - 1] ^= 1;
            netif_.hwaddr_len = ETH_HWADDR_LEN;
            netif_add(&netif_, &ip.address, &ip.netmask, &ip.gateway, nullptr, set_up_interface,
                      network_input);
            lwiperf_start_tcp_server_default(nullptr, nullptr);
        }
        // A frame that the stack has no room for yet waits in the controller, and the rest in the
        // computer, which sends no more until the link takes them: lost, each would cost its
        // sender a retransmission, a second or more for a connection's lone request.
        network_set_room_callback(NetworkNetifUsb, usb_service_has_room, nullptr);
        state_.set(UsbNetworkStateDown);
    }

    void link_up() {
        {
            const NetworkCoreLock lock;
            netif_set_up(&netif_);
            netif_set_link_up(&netif_);
            if (!start_dhcp_server()) DAXO_LOG_E(kTag, "Failed to start DHCP server");
        }
        // Set after the core lock is released, because subscribers run within this call.
        state_.set(UsbNetworkStateUp);
    }

    void link_down() {
        {
            const NetworkCoreLock lock;
            // Undoes `link_up` in reverse, so the DHCP server is gone before its interface goes
            // down.
            dhserv_deinit();
            netif_set_link_down(&netif_);
            netif_set_down(&netif_);
        }
        state_.set(UsbNetworkStateDown);
    }

    // True means the frame is done with, even if it was dropped; otherwise a bad frame would block
    // the only receive buffer. False is kept for a full stack, which will ask for the frame again.
    bool receive(std::span<const uint8_t> frame) {
        if (frame.empty()) {
            DAXO_LOG_W(kTag, "data_size == 0");
            return true;
        }
        const err_t error = network_receive(&netif_, frame);
        if (error == ERR_WOULDBLOCK) return false;
        if (error) DAXO_LOG_D(kTag, "frame dropped, error %d", error);
        return true;
    }

    DaxoState* state() const { return state_.handle(); }

private:
    bool start_dhcp_server() {
        const DhcpServerConfig config{.netif = &netif_,
                                      .port = LWIP_IANA_PORT_DHCP_SERVER,
                                      .domain = "usb",
                                      .max_lease_count = 3};
        // The attempts follow each other without a pause, as the caller holds the core lock.
        for (int attempt = 0; attempt < kDhcpStartAttempts; ++attempt) {
            if (dhserv_init(&config)) return true;
        }
        return false;
    }

    daxo::Record<Network> network_{RECORD_NETWORK};
    daxo::State<UsbNetworkState> state_;
    netif netif_{};
};

void usb_network_init() {
    daxo_check(!usb_network);
    usb_network = new UsbNetwork;
    // Comes after the constructor, so whoever opens the record finds the interface added.
    daxo_record_create(RECORD_USB_NETWORK, usb_network);
}

DaxoState* usb_network_get_state(UsbNetwork* instance) {
    daxo_check(instance);
    return instance->state();
}

void usb_network_link_up() {
    daxo_check(usb_network);
    usb_network->link_up();
}

void usb_network_link_down() {
    daxo_check(usb_network);
    usb_network->link_down();
}

bool usb_network_rx(std::span<const uint8_t> frame) {
    return usb_network->receive(frame);
}

uint16_t usb_network_tx(uint8_t* destination, const pbuf* frame) {
    // Gathers the whole pbuf chain into one block, so `destination` needs room for `tot_len`
    // bytes.
    return pbuf_copy_partial(frame, destination, frame->tot_len, 0);
}
