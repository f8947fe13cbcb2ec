/*
 * Decides by timestamp which version of a profile counts, and passes changes on. Offers and
 * presets both end in commit, which saves the file at once but lets the hold-off decide when the
 * event and the cloud message go out. publish reads the stored settings when it runs, so after a
 * burst it sends the latest state.
 */
#include "applications/services/vesk_timer/profile_store.h"

#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace vesk_timer {

ProfileStore::ProfileStore(DaxoEventLoop* loop, Events& events, Cloud& cloud)
    : events_(events), cloud_(cloud), hold_off_(loop, daxo::bind<&ProfileStore::publish>(this)) {
    for (const auto id : {VeskTimerProfileIdVesk, VeskTimerProfileIdCustom}) {
        vesk_timer_settings_load(&settings_[id], id);
    }
}

void ProfileStore::offer(VeskTimerProfileId id, const VeskTimerProfile& profile) {
    VeskTimerProfile& stored = settings_[id].profile;
    const long long offered_ms = profile.timestamp_ms;

    if (offered_ms < stored.timestamp_ms) {
        DAXO_LOG_D(kTag, "Ignoring stale profile with timestamp %lld", offered_ms);
        // The sender is behind, so the stored profile goes out again although nothing changed
        // here: with 900 stored, an offer of 700 is answered with 900.
        hold_off_.changed(id);
        return;
    }
    // Publishing here as well would answer an echo of our own profile with another one.
    if (offered_ms == stored.timestamp_ms) {
        DAXO_LOG_D(kTag, "Ignoring own profile with timestamp %lld", offered_ms);
        return;
    }

    stored = profile;
    // Kept at 5000 while the clock says 3000, the profile would make an offer dated 3500 look
    // stale. Stored as 3000, it lets that offer win.
    if (const int64_t now_ms = daxo_hal_rtc_get_timestamp_ms(); offered_ms > now_ms) {
        DAXO_LOG_W(kTag, "Profile from the future with timestamp %lld", offered_ms);
        stored.timestamp_ms = now_ms;
    }
    commit(id);
}

void ProfileStore::set_preset(VeskTimerProfileId id, const VeskTimerPreset& preset) {
    VeskTimerSettings& settings = settings_[id];
    // The metadata is left alone, so the profile keeps its title and card id.
    settings.profile.app_config = preset.app_config;
    settings.profile.timer_config = preset.timer_config;
    settings.profile.timestamp_ms = daxo_hal_rtc_get_timestamp_ms();
    settings.is_demo_mode_enabled = preset.is_demo_mode_enabled;
    commit(id);
}

void ProfileStore::commit(VeskTimerProfileId id) {
    vesk_timer_settings_save(&settings_[id], id);
    hold_off_.changed(id);
}

void ProfileStore::publish(size_t index) {
    const auto id = static_cast<VeskTimerProfileId>(index);
    const VeskTimerProfile& profile = settings_[id].profile;
    DAXO_LOG_D(kTag,
               "Profile changed: \"%s\"\r\n\ttitle:     %s\r\n\tcard id:   %s\r\n\ttimestamp: %lld",
               vesk_timer_get_profile_name(id), profile.metadata.title, profile.metadata.card_id,
               static_cast<long long>(profile.timestamp_ms));
    events_.publish(VeskTimerEventTypeProfileChanged, [&](VeskTimerEvent& event) {
        event.profile_changed = {id, profile};
    });
    cloud_.publish(id, profile);
}

}  // namespace vesk_timer
