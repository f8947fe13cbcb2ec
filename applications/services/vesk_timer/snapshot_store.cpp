#include "applications/services/vesk_timer/snapshot_store.h"

#include "applications/services/vesk_timer/app_hook.h"

namespace vesk_timer {

SnapshotStore::SnapshotStore(DaxoEventLoop* loop, Engine& engine, Events& events, Cloud& cloud,
                             Inbox& inbox)
    : engine_(engine),
      events_(events),
      cloud_(cloud),
      inbox_(inbox),
      hold_off_(loop, daxo::bind<&SnapshotStore::publish>(this)) {
    vesk_timer_saved_state_load(&saved_);
    inbox_.post(request::SetSnapshot{saved_.snapshot});
}

void SnapshotStore::capture() {
    engine_.capture(last_known_);
    is_own_ = true;
    hold_off_.changed();
}

void SnapshotStore::offer(const VeskTimerSnapshot& snapshot) {
    if (snapshot.timestamp_ms <= last_known_.timestamp_ms) {
        DAXO_LOG_D(kTag, "Ignoring stale/own snapshot with timestamp %lld",
                   static_cast<long long>(snapshot.timestamp_ms));
        return;
    }

    last_known_ = snapshot;
    is_own_ = false;
    engine_.restore(snapshot);

    const bool has_run = engine_.state() != VeskTimerStateIdle;
    if (has_run) start_app(inbox_, snapshot.app_config);
    engine_.announce();
    if (!has_run) exit_app(inbox_);
    hold_off_.changed();
}

void SnapshotStore::publish() {
    DAXO_LOG_D(kTag, "Snapshot created with timestamp: %lld",
               static_cast<long long>(last_known_.timestamp_ms));
    events_.publish(VeskTimerEventTypeSnapshotCreated,
                    [&](VeskTimerEvent& event) { event.snapshot_created = {last_known_}; });
    cloud_.publish(last_known_);

    // Only the one that came from the file is spared the write. Ours may well be dated before that
    // one: the clock can be set back, and a peer's can be ahead.
    if (!is_own_ && last_known_.timestamp_ms == saved_.snapshot.timestamp_ms) return;
    saved_.snapshot = last_known_;
    vesk_timer_saved_state_save(&saved_);
}

}  // namespace vesk_timer
