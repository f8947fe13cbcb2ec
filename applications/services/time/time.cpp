#include "applications/services/time/time.h"

#include <optional>

#include "applications/services/time/settings.h"
#include "applications/services/time/update.h"
#include "applications/services/wifi/wifi.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr char kTag[] = "TimeSvc";
constexpr uint32_t kMostWaitingRequests = 4;

}  // namespace

struct Time {
    Time() {
        state_.set(settings_);
        update_after(settings_.boot_delay);
    }

    void run() { loop_.run(); }
    DaxoState* state() const { return state_.handle(); }

    bool set_settings(const TimeSettings& settings) {
        return requests_.call([&] { return apply(settings); });
    }

private:
    bool apply(const TimeSettings& settings) {
        if (!time_settings_save(settings)) return false;
        settings_ = settings;
        state_.set(settings_);
        settings_.is_enabled ? request_update() : timer_.stop();
        return true;
    }

    void update_after(int seconds) {
        if (settings_.is_enabled) timer_.start(std::chrono::seconds(seconds));
    }

    void on_timer() {
        DAXO_LOG_T(kTag, "updating: background timer fired");
        request_update();
    }

    /// On the Wi-Fi service's thread.
    void on_wifi(const WifiInfo& info) {
        const bool was_connected = std::exchange(wifi_state_, info.state) == WifiStateConnected;
        // Under the Wi-Fi state's lock, which its readers wait for: the log waits for the loop.
        if (info.state == WifiStateConnected && !was_connected) wifi_connected_.raise();
    }

    void on_wifi_connected() {
        DAXO_LOG_T(kTag, "updating: wi-fi connected");
        request_update();
    }

    void request_update() {
        if (!update_) update_.emplace(settings_.server_address, results_);
    }

    void on_update_done(bool succeeded) {
        update_.reset();
        if (succeeded) {
            DAXO_LOG_D(kTag, "SNTP time update successful");
            update_after(settings_.background_sync_interval);
        } else {
            DAXO_LOG_E(kTag, "SNTP time update failed");
            update_after(settings_.retry_sync_interval);
        }
    }

    TimeSettings settings_ = time_settings_load();
    daxo::State<TimeSettings> state_;
    std::optional<TimeUpdate> update_;
    WifiState wifi_state_ = WifiStateUnknown;

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, kMostWaitingRequests};
    daxo::LoopTimer timer_{loop_, daxo::bind<&Time::on_timer>(this)};
    daxo::Mailbox<bool> results_{loop_, daxo::bind<&Time::on_update_done>(this)};
    daxo::Wakeup wifi_connected_{loop_, daxo::bind<&Time::on_wifi_connected>(this)};

    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Subscription<WifiInfo> wifi_subscription_{wifi_get_state(wifi_),
                                                    daxo::bind<&Time::on_wifi>(this)};
};

void time_get_settings(const Time* instance, TimeSettings* settings) {
    daxo_check(instance && settings);
    daxo_state_get(instance->state(), settings);
}

bool time_set_settings(Time* instance, const TimeSettings* settings) {
    daxo_check(instance && settings);
    return instance->set_settings(*settings);
}

LocalTime time_get_local_time(Time* instance) {
    const TimeZone zone =
        daxo::read_state<TimeSettings>(time_get_settings_state(instance)).timezone;
    const DateTime utc = daxo_hal_rtc_get_datetime().dt;
    utz_offset_t offset;
    utz_get_current_offset(&zone, &utc, &offset);
    const time_t local = datetime_datetime_to_timestamp(&utc) + 60 * utz_offset_to_minutes(offset);
    return {datetime_timestamp_to_datetime(local), offset};
}

time_t time_get_timestamp_ms() {
    return daxo_hal_rtc_get_timestamp_ms();
}

DaxoState* time_get_settings_state(Time* instance) {
    daxo_check(instance);
    return instance->state();
}

int32_t time_srv(void*) {
    DAXO_LOG_I(kTag, "Service starting...");
    auto* time = new Time;
    daxo_record_create(RECORD_TIME, time);
    time->run();
    return 0;
}
