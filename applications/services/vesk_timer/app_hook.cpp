/*
 * Starts or leaves the focus app on the timer's behalf. A start tries to open the app's record,
 * asks the desktop to launch the app if there is none, and goes round again until the app has
 * accepted both the configuration and the request to show the timer. An exit tries once and does
 * not wait.
 */
#include "applications/services/vesk_timer/app_hook.h"

#include "applications/main/vesk/vesk.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/loader/loader.h"

namespace vesk_timer {

namespace {

constexpr char kAppId[] = "vesk";
constexpr char kAppName[] = "Vesk";
constexpr char kAppArgument[] = "timer";
constexpr daxo::Milliseconds kRecordTimeout = 500ms;
constexpr uint32_t kRetryTicks = 2;

// Lets `Owned` give the record back at the end of each attempt.
void close_app(VeskApp*) {
    daxo_record_close(RECORD_VESK_APP);
}

/// Null when the app does not run.
auto open_app(daxo::Milliseconds timeout) {
    return daxo::Owned<VeskApp, close_app>{
        static_cast<VeskApp*>(daxo_record_open_ex(RECORD_VESK_APP, timeout.count()))};
}

void ask_desktop_for_app() {
    const daxo::Record<Desktop> desktop{RECORD_DESKTOP};

    // An app that is slow to start must not be replaced by itself: its leaving would end the run.
    const daxo::String running;
    loader_get_application_name(daxo::Record<Loader>{RECORD_LOADER}, running);
    if (running.view() == kAppName) return;

    // The desktop may refuse, so the request is repeated every two ticks until it is accepted.
    while (!desktop_replace_current_app(desktop, kAppId, kAppArgument)) {
        daxo_delay_tick(kRetryTicks);
    }
}

}  // namespace

void start_app(Inbox& inbox, const VeskAppConfig& config) {
    const Inbox::Away away{&inbox};
    for (;;) {
        const auto app = open_app(kRecordTimeout);
        if (!app) {
            ask_desktop_for_app();
        } else if (vesk_set_config(app, &config) == VeskStatusOk &&
                   vesk_show_timer(app) == VeskStatusOk) {
            return;
        }
    }
}

void exit_app(Inbox& inbox) {
    const Inbox::Away away{&inbox};
    if (const auto app = open_app(0ms)) vesk_request_exit(app);
}

}  // namespace vesk_timer
