#include "applications/services/desktop/desktop.h"

#include <atomic>
#include <memory>
#include <string>

#include "applications/services/desktop/desktop_overlay.h"
#include "applications/services/input/input.h"
#include "applications/services/loader/loader.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "Desktop";
constexpr char kStartupApp[] = "Power On";
constexpr char kMessageApp[] = "message";
constexpr uint32_t kStartQueueSize = 3;
constexpr int kStopTries = 2;

/// A switch that slides past a position does not start its app.
constexpr daxo::Milliseconds kSwitchSettleTime = 100ms;

/// The old app stays until the overlay has faded in.
constexpr daxo::Milliseconds kStartDelay = 100ms;

struct DesktopDefaultApp {
    const char* name;
    const char* args;
};

constexpr DesktopDefaultApp desktop_default_apps[InputSwitchPositionMAX] = {
    {"vesk", ""}, {"vesk", "custom"}, {"soft_off", ""}, {"apps_menu", ""}, {"settings_menu", ""},
};

struct DesktopStartRequest {
    std::string name;
    std::string args;
    bool is_default;  ///< Made from the switch's position, and not asked for.
};

DesktopStartRequest default_request(InputSwitchPosition position) {
    return {desktop_default_apps[position].name, desktop_default_apps[position].args, true};
}

}  // namespace

struct Desktop {
    Desktop();
    void run() { loop_.run(); }

    // Any thread.
    bool request(const char* name, const char* args);
    void pin(bool pinned) { is_pinned_ = pinned; }

private:
    // The threads of the input service and the loader.
    void post_position(InputSwitchPosition position) {
        if (!is_pinned_) positions_.post(position);
    }
    void on_loader_event(const LoaderEvent& event) {
        if (event.type == LoaderEventTypeApplicationStopped) app_ended_.raise();
    }

    void on_position(InputSwitchPosition position);
    void on_switch_settled();
    void on_requests(DesktopStartRequest* first);
    void on_app_ended();

    void accept(DesktopStartRequest request);
    bool begin_interaction();
    void change_app();
    void replace_app();
    void start_app();

    bool is_position_known() const { return position_ != InputSwitchPositionMAX; }
    daxo::String running_app() const;

    daxo::Record<Loader> loader_{RECORD_LOADER};
    DesktopOverlay overlay_;
    std::optional<DesktopStartRequest> pending_;
    InputSwitchPosition position_ = InputSwitchPositionMAX;
    DesktopOverlayTransitionType direction_ = DesktopOverlayTransitionTypeUp;
    std::atomic<bool> is_pinned_ = false;

    daxo::EventLoop loop_;
    daxo::LoopTimer switch_timer_{loop_, daxo::bind<&Desktop::on_switch_settled>(this)};
    daxo::LoopTimer start_timer_{loop_, daxo::bind<&Desktop::replace_app>(this)};
    daxo::Mailbox<InputSwitchPosition> positions_{loop_, daxo::bind<&Desktop::on_position>(this)};
    daxo::LoopQueue<DesktopStartRequest*> requests_{loop_, kStartQueueSize,
                                                    daxo::bind<&Desktop::on_requests>(this)};
    daxo::Wakeup app_ended_{loop_, daxo::bind<&Desktop::on_app_ended>(this)};

    daxo::Subscription<LoaderEvent> loader_subscription_{
        loader_get_pubsub(loader_), daxo::bind<&Desktop::on_loader_event>(this)};
    daxo::Record<Input> input_{RECORD_INPUT};
    daxo::Subscription<InputSwitchPosition> switch_subscription_{
        input_get_switch_pos(input_), daxo::bind<&Desktop::post_position>(this)};
};

Desktop::Desktop() {
    if (loader_start(loader_, kStartupApp, nullptr, nullptr) != LoaderStatusOk) {
        DAXO_LOG_E(kTag, "Failed to run startup app '%s'", kStartupApp);
    }
}

bool Desktop::request(const char* name, const char* args) {
    auto* request = new DesktopStartRequest{name, args ? args : "", false};
    if (requests_.put(request, 0ms)) return true;
    delete request;
    DAXO_LOG_W(kTag, "Dropping request for app '%s': queue full", name);
    return false;
}

/// Empty when none runs.
daxo::String Desktop::running_app() const {
    daxo::String name;
    loader_get_application_name(loader_, name);
    return name;
}

void Desktop::on_position(InputSwitchPosition position) {
    if (position == position_) return;
    const InputSwitchPosition previous = std::exchange(position_, position);

    if (previous == InputSwitchPositionMAX) {
        // The first report is no move of the switch, and leaves an app that was asked for alone.
        const daxo::String app = running_app();
        const bool has_app = !app.view().empty() || pending_;
        if (has_app && app.view() != kStartupApp) return;
    }
    direction_ =
        position > previous ? DesktopOverlayTransitionTypeDown : DesktopOverlayTransitionTypeUp;
    begin_interaction();
    switch_timer_.start(kSwitchSettleTime);
}

void Desktop::on_switch_settled() {
    accept(default_request(position_));
    change_app();
}

void Desktop::on_requests(DesktopStartRequest* first) {
    for (std::optional next = first; next; next = requests_.take(0ms)) {
        accept(std::move(*std::unique_ptr<DesktopStartRequest>(*next)));
    }
    change_app();
}

void Desktop::on_app_ended() {
    // A request that came just before this news has started the next app already.
    if (!running_app().view().empty()) return;
    if (pending_ || is_position_known()) change_app();
}

void Desktop::accept(DesktopStartRequest request) {
    if (request.is_default && pending_ && !pending_->is_default) return;
    pending_ = std::move(request);
}

/// False when the overlay is up already, or is not wanted because the device is still starting.
bool Desktop::begin_interaction() {
    if (overlay_.is_shown() || running_app().view() == kStartupApp) return false;
    DAXO_LOG_D(kTag, "Switch interaction started");
    overlay_.show();
    loader_send_signal(loader_, DaxoSignalAboutToExit, nullptr);
    return true;
}

void Desktop::change_app() {
    if (begin_interaction()) {
        start_timer_.start(kStartDelay);
    } else {
        replace_app();
    }
}

void Desktop::replace_app() {
    for (int tries = 0; tries < kStopTries; ++tries) {
        switch (loader_stop(loader_)) {
        case LoaderStatusOk: return;  // It goes on in on_app_ended.
        case LoaderStatusErrorAppNotRunning: return start_app();
        case LoaderStatusErrorNoSignalHandler:
            DAXO_LOG_W(kTag, "no signal handler installed");
            break;
        default: daxo_crash("Unexpected loader status");
        }
    }
    // The app stays, and the request waits until it ends by itself.
    overlay_.hide(DesktopOverlayTransitionTypeNone);
}

void Desktop::start_app() {
    // Asked first, so that a long lock does not fill the log with refusals.
    if (loader_is_locked(loader_)) return start_timer_.start(kStartDelay);

    start_timer_.stop();
    if (!pending_) {
        pending_ = default_request(position_);
        switch_timer_.stop();  // It would only start the same app again.
    }
    const char* name = pending_->name.c_str();
    const char* args = pending_->args.c_str();
    if (pending_->args.empty()) {
        DAXO_LOG_D(kTag, "Starting application '%s' with no args", name);
    } else {
        DAXO_LOG_D(kTag, "Starting application '%s' with args '%s'", name, args);
    }

    const daxo::String error;
    const LoaderStatus status = loader_start(loader_, name, args, error);
    if (status == LoaderStatusErrorAppStarted) return start_timer_.start(kStartDelay);

    pending_.reset();
    if (status == LoaderStatusOk) {
        DAXO_LOG_D(kTag, "Switch interaction finished");
        const bool is_off = position_ == InputSwitchPositionOff;
        overlay_.hide(is_off ? DesktopOverlayTransitionTypeNone : direction_);
    } else {
        request(kMessageApp, error.c_str());
        DAXO_LOG_D(kTag, "Error starting app: %s", error.c_str());
    }
}

bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args) {
    daxo_check(desktop && name);
    return desktop->request(name, args);
}

void desktop_pin_current_app(Desktop* desktop, bool pin) {
    daxo_check(desktop);
    desktop->pin(pin);
}

int32_t desktop_srv(void*) {
    auto* desktop = new Desktop;
    daxo_record_create(RECORD_DESKTOP, desktop);
    desktop->run();
    return 0;
}
