#include "applications/system/updater/updater_states.h"

#include <atomic>
#include <cstring>

#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr UpdaterSettings kDefaultSettings = {
    "default", "release", 600000, 18000000, true, 120, 300, 300000,
};

struct States {
    DaxoState* update = daxo_state_alloc(sizeof(UpdaterUpdateState));
    DaxoState* check = daxo_state_alloc(sizeof(UpdaterCheckState));
    DaxoState* settings = daxo_state_alloc(sizeof(UpdaterSettings));

    States() {
        UpdaterUpdateState update_state{};
        update_state.event = UpdaterUpdateEventNone;
        update_state.action = UpdaterUpdateActionNone;
        daxo_state_set(update, &update_state);
        const UpdaterCheckState check_state{UpdaterCheckResultNone, UpdaterCheckEventNone};
        daxo_state_set(check, &check_state);
        daxo_state_set(settings, &kDefaultSettings);
    }
};

std::atomic<States*> states;

/// Made by the first caller; states are never freed.
States& get_states() {
    if (States* made = states.load()) return *made;
    auto* fresh = new States;
    States* expected = nullptr;
    if (states.compare_exchange_strong(expected, fresh)) return *fresh;
    delete fresh;
    return *expected;
}

}  // namespace

DaxoState* updater_get_update_state(Updater* updater) {
    daxo_check(updater);
    return get_states().update;
}

DaxoState* updater_get_check_state(Updater* updater) {
    daxo_check(updater);
    return get_states().check;
}

DaxoState* updater_get_settings_state(Updater* updater) {
    daxo_check(updater);
    return get_states().settings;
}

void updater_get_settings(Updater* updater, UpdaterSettings* settings) {
    daxo_check(settings);
    daxo_state_get(updater_get_settings_state(updater), settings);
}

void updater_get_check_info(Updater* updater, UpdateCheckInfo* info) {
    daxo_check(updater && info);
    for (DaxoString* text : {info->version, info->url, info->id, info->sha256, info->changelog}) {
        if (text) daxo_string_reset(text);
    }
}
