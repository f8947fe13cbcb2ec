#pragma once

#include <memory>
#include <optional>
#include <span>

#include "applications/services/device_name/device_name.h"
#include "applications/services/network/network.h"
#include "applications/services/power/power.h"
#include "applications/services/wifi/net.h"
#include "applications/services/wifi/settings.h"
#include "applications/services/wifi/state.h"
#include "lib/daxo/daxo.h"

struct WifiMessage {
    WifiRequestType type;
    WifiSettingsV1 network;             ///< Connect.
    std::span<WifiScanResult> results;  ///< Scan.
    uint8_t* count;                     ///< Scan.
    daxo::Reply<WifiStatus>* reply;     ///< Null when nobody waits.
    std::optional<WifiStatus> result;   ///< Once set, the answer whatever else happens.

    /// These come from the link's status, take no turn, and end the request in progress.
    bool is_priority() const {
        return type == WifiRequestTypeInit || type == WifiRequestTypeDeinit;
    }
};

/// Works on one request at a time, which stays in progress until the co-processor has answered or
/// its answer is overdue.
struct Wifi {
    void run() { loop_.run(); }
    DaxoState* state() const { return state_.handle(); }

    /// Any other thread. Waits for its turn and for the result.
    WifiStatus call(WifiMessage message);

private:
    using Response = std::unique_ptr<WifiResponse>;

    /// The link never waits for this thread, which DHCP can keep busy for half a minute.
    static constexpr size_t kMostWaitingResponses = 8;

    // On the threads of others.
    void on_record(const void* data, size_t size);
    void on_power(const PowerEvent& event);

    void schedule(const WifiMessage& message);
    void on_message(const WifiMessage& message);
    void on_link_status(IntercomStatus status);
    void on_name(const DeviceNameInfo& info) { net_.set_hostname(info.name); }

    void begin(const WifiMessage& message);
    void process();
    void send();
    void fail(WifiStatus status);
    void finish(WifiStatus status);

    void on_overdue();
    void on_response(const Response& response);
    void on_scanned(const WifiScanResults& found);
    void on_joined();
    void on_report(const WifiBackendInfo& report);

    void join_saved_network();
    void log_connection() const;
    void leave(WifiState next);

    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Record<Network> network_{RECORD_NETWORK};
    daxo::Record<DeviceName> device_name_{RECORD_DEVICE_NAME};

    WifiPublishedState state_;
    WifiNet net_;
    IntercomChannel* control_ = nullptr;

    /// Taken by whoever posts to `messages_`, and given back when that request is finished.
    daxo::Semaphore turn_{1, 1};
    std::optional<WifiMessage> current_;
    std::optional<WifiMessage> held_back_;  ///< Came during a priority request.

    daxo::EventLoop loop_;
    daxo::LoopTimer overdue_{loop_, daxo::bind<&Wifi::on_overdue>(this)};
    daxo::Mailbox<WifiMessage> messages_{loop_, daxo::bind<&Wifi::on_message>(this)};
    daxo::Mailbox<Response> responses_{loop_, daxo::bind<&Wifi::on_response>(this),
                                       daxo::keep_at_most(kMostWaitingResponses)};
    daxo::Mailbox<IntercomStatus> link_statuses_{loop_, daxo::bind<&Wifi::on_link_status>(this)};
    daxo::Mailbox<DeviceNameInfo> names_{loop_, daxo::bind<&Wifi::on_name>(this),
                                         daxo::kKeepNewest};

    daxo::Subscription<DeviceNameInfo> name_subscription_{device_name_get_state(device_name_),
                                                          names_};
    daxo::Subscription<IntercomStatus> link_subscription_{intercom_get_state(intercom_),
                                                          link_statuses_};
    // Last: its handler waits for the loop.
    daxo::Subscription<PowerEvent> power_subscription_{power_get_pubsub(power_),
                                                       daxo::bind<&Wifi::on_power>(this)};
};
