#include "applications/services/vesk_timer/vesk_timer.h"

#include "applications/services/vesk_timer/profile_store.h"
#include "applications/services/vesk_timer/smart_home_hook.h"
#include "applications/services/vesk_timer/snapshot_store.h"
#include "applications/services/vesk_timer/status_lights_hook.h"

using namespace vesk_timer;

struct VeskTimer {
    VeskTimer() { cloud.subscribe(this); }

    daxo::EventLoop loop;
    Inbox inbox{loop, daxo::bind<&VeskTimer::on_command>(this)};
    Events events;
    Cloud cloud;
    Engine engine{loop, events, daxo::bind<&VeskTimer::on_run_changed>(this)};
    ProfileStore profiles{loop, events, cloud};
    SmartHomeHook smart_home{loop, engine, events, inbox, profiles[VeskTimerProfileIdVesk]};
    StatusLightsHook status_lights{engine, events};
    SnapshotStore snapshots{loop, engine, events, cloud, inbox};

private:
    void on_run_changed() { snapshots.capture(); }

    void on_command(const Command& command) {
        std::visit([this](const auto& request) { handle(request); }, command);
    }

    void handle(const request::Start& start) {
        engine.prepare(profiles[start.id]);
        engine.start();
    }
    void handle(const request::Stop&) { engine.stop(); }
    void handle(const request::AddTime& add) { engine.add_time(add.minutes); }
    void handle(const request::Toggle&) { engine.toggle(); }
    void handle(const request::Skip&) { engine.skip(); }
    void handle(const request::Finalize&) { engine.finalize(); }
    void handle(const request::SetSnapshot& set) { snapshots.offer(set.snapshot); }
    void handle(const request::SetProfile& set) { profiles.offer(set.id, set.profile); }
    void handle(const request::SetPreset& set) { profiles.set_preset(set.id, set.preset); }
    void handle(const request::HandleMatter& report) {
        smart_home.handle_switch_state(report.state);
    }
};

DaxoPubSub* vesk_timer_get_pubsub(const VeskTimer* timer) {
    daxo_check(timer);
    return timer->events.handle();
}

void vesk_timer_start(VeskTimer* timer, VeskTimerProfileId profile_id) {
    daxo_check(timer && profile_id < VeskTimerProfileIdMax);
    timer->inbox.post(request::Start{profile_id});
}

void vesk_timer_stop(VeskTimer* timer) {
    daxo_check(timer);
    timer->inbox.post(request::Stop{});
}

void vesk_timer_add_time(VeskTimer* timer, int32_t time_minutes) {
    daxo_check(timer);
    timer->inbox.post(request::AddTime{time_minutes});
}

void vesk_timer_toggle(VeskTimer* timer) {
    daxo_check(timer);
    timer->inbox.post(request::Toggle{});
}

void vesk_timer_skip(VeskTimer* timer) {
    daxo_check(timer);
    timer->inbox.post(request::Skip{});
}

void vesk_timer_finalize(VeskTimer* timer) {
    daxo_check(timer);
    timer->inbox.post(request::Finalize{});
}

void vesk_timer_get_run_info(VeskTimer* timer, VeskTimerRunInfo* info) {
    daxo_check(timer && info);
    timer->inbox.ask([=] { *info = timer->engine.run_info(); });
}

void vesk_timer_get_snapshot(VeskTimer* timer, VeskTimerSnapshot* snapshot) {
    daxo_check(timer && snapshot);
    timer->inbox.ask([=] { *snapshot = timer->snapshots.last_known(); });
}

void vesk_timer_set_snapshot(VeskTimer* timer, const VeskTimerSnapshot* snapshot) {
    daxo_check(timer && snapshot);
    timer->inbox.post(request::SetSnapshot{*snapshot});
}

void vesk_timer_handle_matter(VeskTimer* timer, MatterSwitchState state) {
    daxo_check(timer && state < MatterSwitchStateMax);
    timer->inbox.post(request::HandleMatter{state});
}

void vesk_timer_get_profile(VeskTimer* timer, VeskTimerProfileId profile_id,
                            VeskTimerProfile* profile) {
    daxo_check(timer && profile && profile_id < VeskTimerProfileIdMax);
    timer->inbox.ask([=] { *profile = timer->profiles[profile_id].profile; });
}

void vesk_timer_set_profile(VeskTimer* timer, VeskTimerProfileId profile_id,
                            const VeskTimerProfile* profile) {
    daxo_check(timer && profile && profile_id < VeskTimerProfileIdMax);
    // Judged here, since in the inbox it could displace a valid offer.
    if (!vesk_timer_profile_is_valid(profile)) {
        DAXO_LOG_E(kTag, "Ignoring invalid profile with timestamp %lld",
                   static_cast<long long>(profile->timestamp_ms));
        return;
    }
    timer->inbox.post(request::SetProfile{profile_id, *profile});
}

void vesk_timer_get_preset(VeskTimer* timer, VeskTimerProfileId profile_id,
                           VeskTimerPreset* preset) {
    daxo_check(timer && preset && profile_id < VeskTimerProfileIdMax);
    timer->inbox.ask([=] {
        const auto& [profile, is_demo] = timer->profiles[profile_id];
        *preset = {profile.app_config, profile.timer_config, is_demo};
    });
}

void vesk_timer_set_preset(VeskTimer* timer, VeskTimerProfileId profile_id,
                           const VeskTimerPreset* preset) {
    daxo_check(timer && preset && profile_id < VeskTimerProfileIdMax);
    timer->inbox.post(request::SetPreset{profile_id, *preset});
}

int32_t vesk_timer_srv(void*) {
    auto* timer = new VeskTimer;
    daxo_record_create(RECORD_VESK_TIMER, timer);
    timer->loop.run();
    return 0;
}
