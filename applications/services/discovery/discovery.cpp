/*
 * Runs lwIP's multicast DNS responder from one event loop, which alone changes the lists of
 * services and interfaces and the device name. Other threads only hand it work: `add` queues a
 * service, and the subscriptions post new names and interfaces that came up. Services and
 * interfaces may turn up in either order, so each newcomer is bound to those of the other kind
 * already known, and each pair is bound once. The handlers call the responder under the network
 * core lock.
 */
#include "applications/services/discovery/discovery.h"

#include <lwip/apps/mdns.h>

#include <array>
#include <list>

#include "applications/services/device_name/device_name.h"
#include "applications/services/network/network.h"
#include "applications/services/usb_network/usb_network.h"
#include "applications/services/wifi/wifi.h"
#include "lib/config/product.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "Discovery";
constexpr uint32_t kMostWaitingServices = 8;
constexpr daxo::Milliseconds kAddTimeout = 1s;

struct DiscoveryService {
    const DiscoveryServiceInfo* info;
    void* context;
};

void provide_txt(mdns_service* records, void* context) {
    LWIP_ASSERT_CORE_LOCKED();
    const auto& [info, owner] = *static_cast<const DiscoveryService*>(context);
    if (!info->txt_callback) return;
    // The callback ends the list by returning false, so it must do so at some index: with two
    // items it is asked for 0, 1 and 2, and refuses 2.
    for (size_t index = 0;; ++index) {
        const daxo::String item;
        if (!info->txt_callback(index, item, owner)) return;
        mdns_resp_add_service_txtitem(records, item.c_str(), item.view().size());
    }
}

/// Under the core lock.
void bind_service(DiscoveryService& service, netif* netif) {
    const DiscoveryServiceInfo& info = *service.info;
    const bool is_tcp = info.transport_type == DiscoveryTransportTypeTcp;
    // lwIP keeps the address of `service` and passes it to `provide_txt` later, so the entry must
    // neither move nor go away.
    mdns_resp_add_service(netif, info.name, info.service,
                          is_tcp ? DNSSD_PROTO_TCP : DNSSD_PROTO_UDP, info.port, provide_txt,
                          &service);
    DAXO_LOG_D(kTag, "Bound '%s' to netif '%c%c'", info.name, netif->name[0], netif->name[1]);
}

}  // namespace

struct Discovery {
    void run() {
        {
            const NetworkCoreLock lock;
            mdns_resp_init();
        }
        loop_.run();
    }

    // True means queued, not yet announced. A full queue blocks the caller for up to
    // `kAddTimeout`.
    bool add(const DiscoveryService& service) { return new_services_.put(service, kAddTimeout); }

private:
    // On their publishers' threads.
    void on_wifi(const WifiInfo& info) {
        // Only the step into the connected state posts: a repeated report of it does nothing,
        // while losing the connection and regaining it posts again.
        const bool was_connected = std::exchange(wifi_state_, info.state) == WifiStateConnected;
        if (info.state == WifiStateConnected && !was_connected) came_up_.post(NetworkNetifWifi);
    }

    void on_usb(UsbNetworkState state) {
        if (state == UsbNetworkStateUp) came_up_.post(NetworkNetifUsb);
    }

    void on_netif_up(NetworkNetif id) {
        const NetworkCoreLock lock;
        netif* netif = network_find_netif(id);
        const char* name = netif->name;
        DAXO_LOG_D(kTag, "Network up: netif '%c%c'", name[0], name[1]);
        // The first time up adds the interface and binds the services known so far. Later times
        // find the slot taken and only announce.
        if (!std::exchange(netifs_[id], netif)) {
            const daxo::String host = hostname();
            mdns_resp_add_netif(netif, host.c_str());
            DAXO_LOG_D(kTag, "Added netif '%c%c' with name '%s'", name[0], name[1], host.c_str());
            for (DiscoveryService& service : services_) bind_service(service, netif);
        }
        mdns_resp_announce(netif);
        DAXO_LOG_D(kTag, "Announced to netif '%c%c'", name[0], name[1]);
    }

    void on_name(const DeviceNameInfo& info) {
        if (std::string_view(info.name) == name_.name) return;
        name_ = info;
        const daxo::String host = hostname();
        const NetworkCoreLock lock;
        for (netif* netif : netifs_) {
            if (!netif) continue;
            mdns_resp_rename_netif(netif, host.c_str());
            mdns_resp_announce(netif);
            DAXO_LOG_D(kTag, "Renamed netif '%c%c' to '%s' & re-announced", netif->name[0],
                       netif->name[1], host.c_str());
        }
    }

    void on_new_service(const DiscoveryService& added) {
        // A list leaves its elements in place as it grows, so the addresses that lwIP holds stay
        // good. It is this stored entry that must be bound, not `added`.
        DiscoveryService& service = services_.emplace_back(added);
        {
            const NetworkCoreLock lock;
            for (netif* netif : netifs_) {
                if (netif) bind_service(service, netif);
            }
        }
        DAXO_LOG_I(kTag, "Service added: '%s'", service.info->name);
    }

    daxo::String hostname() const {
        daxo::String host;
        discovery_device_name_to_hostname(name_.name, host);
        return host;
    }

    NetworkThreadScope network_;
    daxo::Record<DeviceName> device_name_{RECORD_DEVICE_NAME};
    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Record<UsbNetwork> usb_{RECORD_USB_NETWORK};

    std::array<netif*, NetworkNetifCount> netifs_{};  ///< Those that the responder has.
    std::list<DiscoveryService> services_;            ///< The responder points into this.
    DeviceNameInfo name_{};
    WifiState wifi_state_ = WifiStateUnknown;

    // Members are built in the order declared: the loop, then the queue and mailboxes that refer
    // to it, and the subscriptions last, so that nothing can be delivered to a member that does
    // not exist yet.
    daxo::EventLoop loop_;
    daxo::LoopQueue<DiscoveryService> new_services_{loop_, kMostWaitingServices,
                                                    daxo::bind<&Discovery::on_new_service>(this)};
    daxo::Mailbox<DeviceNameInfo> names_{loop_, daxo::bind<&Discovery::on_name>(this),
                                         daxo::kKeepNewest};
    daxo::Mailbox<NetworkNetif> came_up_{loop_, daxo::bind<&Discovery::on_netif_up>(this)};

    daxo::Subscription<DeviceNameInfo> name_subscription_{device_name_get_state(device_name_),
                                                          names_};
    daxo::Subscription<WifiInfo> wifi_subscription_{wifi_get_state(wifi_),
                                                    daxo::bind<&Discovery::on_wifi>(this)};
    daxo::Subscription<UsbNetworkState> usb_subscription_{usb_network_get_state(usb_),
                                                          daxo::bind<&Discovery::on_usb>(this)};
};

bool discovery_add_service(Discovery* instance, const DiscoveryServiceInfo* info, void* context) {
    daxo_check(instance && info && info->name && info->service);
    // `bind_service` takes whatever is not TCP for UDP, so other values must stop here.
    daxo_check(info->transport_type <= DiscoveryTransportTypeUdp);
    return instance->add({info, context});
}

void discovery_device_name_to_hostname(const char* device_name, DaxoString* hostname) {
    daxo_check(device_name && hostname);
    daxo_string_reset(hostname);
    for (char c : std::string_view(device_name)) {
        // "Desk Lamp 2" becomes "desklamp2". The bytes of non-ASCII characters fall outside these
        // ranges and are dropped.
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) daxo_string_push_back(hostname, c);
    }
    // The product's name must itself hold an ASCII letter or digit, or this call would repeat
    // without end.
    if (daxo_string_empty(hostname)) discovery_device_name_to_hostname(product::kName, hostname);
}

int32_t discovery_srv(void*) {
    // Never deleted, since users of the record and lwIP keep pointers into it.
    auto* discovery = new Discovery;
    daxo_record_create(RECORD_DISCOVERY, discovery);
    discovery->run();
    return 0;
}
