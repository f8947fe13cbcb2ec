/// The Wi-Fi network as the IP stack sees it: one Ethernet frame to a record of the data channel.
#pragma once

#include <lwip/netif.h>

#include <array>

#include "applications/services/intercom/intercom.h"
#include "applications/services/wifi/wifi.h"
#include "lib/daxo/lock.h"

/// For the service's thread, which does not hold the core lock.
class WifiNet : daxo::Pinned {
public:
    /// Waits for the USB interface, then adds this one as the default. Once.
    void init(Intercom* intercom, const uint8_t (&mac)[kWifiMacSize]);

    /// False when DHCP gave no address in 30 s; the interface is then still up, and still asking.
    bool up(const WifiIpConfig& config);

    /// Gives a lease back.
    void down();

    WifiIpConfig ip_config() const;

    /// What DHCP is told. Also before `init`.
    void set_hostname(const char* device_name);

private:
    static err_t set_up_interface(netif* netif);
    static void on_status_changed(netif* netif);

    err_t send(const pbuf* frame);
    void receive(const void* frame, size_t size);

    netif netif_{};
    IntercomChannel* channel_ = nullptr;
    daxo::Semaphore leased_;
    daxo::String hostname_;
    /// For a frame that comes in several buffers. Guarded by the core lock.
    std::array<uint8_t, kIntercomFrameDataSize> gathered_;
};
