#include "applications/services/wifi/net.h"

#include <lwip/dhcp.h>
#include <lwip/dns.h>
#include <lwip/etharp.h>
#include <lwip/tcpip.h>

#include <algorithm>

#include "applications/services/network/network.h"
#include "applications/services/usb_network/usb_network.h"
#include "lib/config/product.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "WifiSrv";
constexpr uint16_t kMtu = kIntercomFrameDataSize - (SIZEOF_ETH_HDR - ETH_PAD_SIZE);
static_assert(kMtu == 1005);

/// Short, since the whole stack waits meanwhile.
constexpr daxo::Milliseconds kSendTimeout = 500ms;
constexpr daxo::Milliseconds kLeaseTimeout = 30s;

WifiNet& owner_of(const netif* netif) {
    daxo_check(netif && netif->state);
    return *static_cast<WifiNet*>(netif->state);
}

void apply(netif& netif, const WifiIpv4Settings& settings) {
    const ip4_addr_t address{settings.address.value};
    const ip4_addr_t mask{settings.mask.value};
    const ip4_addr_t gateway{settings.gateway.value};
    const ip4_addr_t dns{settings.dns.value};
    netif_set_addr(&netif, &address, &mask, &gateway);
    dns_setserver(0, &dns);
}

}  // namespace

void WifiNet::init(Intercom* intercom, const uint8_t (&mac)[kWifiMacSize]) {
    const daxo::Record<UsbNetwork> usb_network{RECORD_USB_NETWORK};
    {
        const NetworkCoreLock lock;
        netif_add_noaddr(&netif_, this, set_up_interface, network_input);
        netif_set_default(&netif_);
        std::ranges::copy(mac, netif_.hwaddr);
        netif_.hwaddr_len = kWifiMacSize;
    }
    channel_ = intercom_channel_open(intercom, IntercomChannelIdWifiData,
                                     daxo::thunk<&WifiNet::receive>, this);
}

err_t WifiNet::set_up_interface(netif* interface) {
    interface->mtu = kMtu;
    interface->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_IGMP;
    network_netif_assign_name(interface, NetworkNetifWifi);
    interface->output = etharp_output;
    interface->linkoutput = [](netif* netif, pbuf* frame) { return owner_of(netif).send(frame); };
    return ERR_OK;
}

bool WifiNet::up(const WifiIpConfig& config) {
    const bool is_static = config.mgmt == WifiIpManagementStatic;
    {
        const NetworkCoreLock lock;
        // DHCP starts from no address: a lease equal to a leftover one would be no status change.
        apply(netif_, is_static ? config.ip4 : WifiIpv4Settings{});
        netif_set_link_up(&netif_);
        netif_set_up(&netif_);
        if (is_static) return true;

        leased_.acquire(0ms);  // A lease may have come just as the last wait ended.
        netif_set_status_callback(&netif_, on_status_changed);
        daxo_check(dhcp_start(&netif_) == ERR_OK);
    }
    DAXO_LOG_I(kTag, "Waiting for IP configuration");
    if (leased_.acquire(kLeaseTimeout)) return true;

    DAXO_LOG_E(kTag, "Failed to receive IP configuration");
    const NetworkCoreLock lock;
    netif_set_status_callback(&netif_, nullptr);
    return false;
}

void WifiNet::on_status_changed(netif* netif) {
    if (!dhcp_supplied_address(netif)) return;
    netif_set_status_callback(netif, nullptr);
    owner_of(netif).leased_.release();
}

void WifiNet::down() {
    const NetworkCoreLock lock;
    dhcp_release_and_stop(&netif_);
    netif_set_down(&netif_);
    netif_set_link_down(&netif_);
}

WifiIpConfig WifiNet::ip_config() const {
    const NetworkCoreLock lock;
    return {
        .mgmt = dhcp_supplied_address(&netif_) ? WifiIpManagementDynamic : WifiIpManagementStatic,
        .type = WifiIpTypeV4,
        .ip4 = {.address = {.value = netif_.ip_addr.addr},
                .gateway = {.value = netif_.gw.addr},
                .mask = {.value = netif_.netmask.addr},
                .dns = {.value = dns_getserver(0)->addr}},
    };
}

void WifiNet::set_hostname(const char* device_name) {
    const NetworkCoreLock lock;
    daxo_string_set_str(hostname_, product::kName);
    if (hostname_.view() != device_name) daxo_string_cat_printf(hostname_, " %s", device_name);
    netif_set_hostname(&netif_, hostname_.c_str());
    dhcp_network_changed_link_up(&netif_);  // Has it tell the server.
}

err_t WifiNet::send(const pbuf* frame) {
    const uint16_t size = frame->tot_len - ETH_PAD_SIZE;
    const void* bytes =
        pbuf_get_contiguous(frame, gathered_.data(), gathered_.size(), size, ETH_PAD_SIZE);
    if (bytes && intercom_tx(channel_, bytes, size, kSendTimeout.count()) == size) return ERR_OK;
    DAXO_LOG_W(kTag, "intercom_tx timeout or incomplete send");
    return ERR_IF;
}

void WifiNet::receive(const void* frame, size_t size) {
    const err_t error = network_receive(&netif_, {static_cast<const uint8_t*>(frame), size});
    // A flood fills the network's share; its senders send again. Holding the frame would hold the
    // co-processor's link, which the other channels share and which ends when held for a second. A
    // line for each frame would only slow the device down further.
    if (error == ERR_MEM || error == ERR_WOULDBLOCK) {
        return DAXO_LOG_D(kTag, "frame dropped, share full");
    }
    if (error != ERR_OK) DAXO_LOG_E(kTag, "cannot receive frame, error %d", error);
}
