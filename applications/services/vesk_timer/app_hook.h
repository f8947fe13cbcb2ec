/// Keeps the focus app in step with a run that is changed from outside it.
#pragma once

#include "applications/services/vesk_timer/inbox.h"

namespace vesk_timer {

/// Returns once the app runs and shows the timer with `config`, however long that takes. The app
/// may ask the timer questions meanwhile.
void start_app(Inbox& inbox, const VeskAppConfig& config);

/// Asks the app, if it runs, to leave the timer. Does not wait for that.
void exit_app(Inbox& inbox);

}  // namespace vesk_timer
