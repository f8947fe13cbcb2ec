#include "applications/services/state_publisher/sources.h"

#include "applications/services/audio/audio.h"
#include "applications/services/ble/ble.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/device_name/device_name.h"
#include "applications/services/input/input.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/services/state_publisher/updates.h"
#include "applications/services/time/time.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "applications/services/wifi/wifi.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

// Callbacks on the sources' threads run under their owners' locks: they build an update from the
// value that they are given, or leave the reading to the fetch thread, and never call back.

struct StateSources {
    explicit StateSources(StatePublisher* publisher) : publisher_(publisher) {}

    void store(uint32_t fetch_flags);
    std::vector<SharedStateUpdate> collect_all();

    void store_power() { store_all(collect_power()); }
    void store_audio() { store_all(collect_audio()); }
    void store_matter() { store_all(collect_matter()); }
    void store_update_check() { store_all(collect_update_check()); }
    void store_vesk_timer() { store_all(collect_vesk_timer()); }
    void store_vesk_timer_profiles() { store_all(collect_vesk_timer_profiles()); }
    void store_autoupdate() { store_all(collect_autoupdate()); }
    void store_ble() {
        if (KVZ_State_StateUpdate* update = collect_ble()) store_all(update);
    }

private:
    void schedule(KVZ_State_StateUpdate* update) {
        state_publisher_schedule_state_update(publisher_, update, StreamFlagAll);
    }
    void store_all(KVZ_State_StateUpdate* update) {
        state_publisher_store_state_update(publisher_, update, StreamFlagAll);
    }
    void fetch(uint32_t flags) { state_publisher_request_fetch(publisher_, flags); }

    void on_device_name(const DeviceNameInfo& info) { schedule(update_device_name(info.name)); }
    void on_brightness(const BrightnessControlState& state) { schedule(update_brightness(state)); }
    void on_wifi(const WifiInfo& info) { schedule(update_wifi(info)); }
    void on_time_settings(const TimeSettings& settings) {
        schedule(update_timezone(settings.timezone, time_get_timestamp_ms()));
    }
    void on_update_state(const UpdaterUpdateState& state) { schedule(update_update_state(state)); }
    void on_updater_settings(const UpdaterSettings& settings) {
        schedule(update_autoupdate(settings));
    }
    void on_input(const InputEvent& event) {
        if (KVZ_State_StateUpdate* update = update_input(event)) schedule(update);
    }
    void on_check_state(const UpdaterCheckState&) { fetch(FetchFlagUpdaterCheckEvent); }
    void on_power(const PowerEvent&) { fetch(FetchFlagPowerEvent); }
    void on_audio(const AudioEvent& event) {
        if (event == AudioEventVolumeUpdate) fetch(FetchFlagAudioEvent);
    }
    void on_matter(const MatterEvent&) { fetch(FetchFlagMatterEvent); }
    void on_vesk_timer(const VeskTimerEvent& event) {
        if (event.type == VeskTimerEventTypeSnapshotCreated) fetch(FetchFlagVeskTimer);
        if (event.type == VeskTimerEventTypeProfileChanged) fetch(FetchFlagVeskTimerProfiles);
    }
    void on_ble(const BleState&) { fetch(FetchFlagBle); }

    KVZ_State_StateUpdate* collect_power();
    KVZ_State_StateUpdate* collect_audio();
    KVZ_State_StateUpdate* collect_matter();
    KVZ_State_StateUpdate* collect_update_check();
    KVZ_State_StateUpdate* collect_vesk_timer();
    KVZ_State_StateUpdate* collect_vesk_timer_profiles();
    KVZ_State_StateUpdate* collect_autoupdate();
    KVZ_State_StateUpdate* collect_ble();
    KVZ_State_StateUpdate* collect_device_name();
    KVZ_State_StateUpdate* collect_frame();

    StatePublisher* publisher_;
    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Record<Audio> audio_{RECORD_AUDIO};
    daxo::Record<Matter> matter_{RECORD_MATTER};
    daxo::Record<Updater> updater_{RECORD_UPDATER};
    daxo::Record<VeskTimer> vesk_timer_{RECORD_VESK_TIMER};
    daxo::Record<Ble> ble_{RECORD_BLE};
    daxo::Record<DeviceName> device_name_{RECORD_DEVICE_NAME};
    daxo::Record<BrightnessControl> brightness_control_{RECORD_BRIGHTNESS_CONTROL};
    daxo::Record<Time> time_{RECORD_TIME};
    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Record<DaxoPubSub> input_events_{RECORD_INPUT_EVENTS};
    DaxoState* state_brightness_ = brightness_control_get_state(brightness_control_);
    DaxoState* state_time_settings_ = time_get_settings_state(time_);
    DaxoState* state_wifi_ = wifi_get_state(wifi_);

    // Last: a state's handler runs once at once.
    daxo::Subscription<DeviceNameInfo> device_name_sub_{
        device_name_get_state(device_name_), daxo::bind<&StateSources::on_device_name>(this)};
    daxo::Subscription<PowerEvent> power_sub_{power_get_pubsub(power_),
                                              daxo::bind<&StateSources::on_power>(this)};
    daxo::Subscription<BrightnessControlState> brightness_sub_{
        state_brightness_, daxo::bind<&StateSources::on_brightness>(this)};
    daxo::Subscription<AudioEvent> audio_sub_{audio_get_pubsub(audio_),
                                              daxo::bind<&StateSources::on_audio>(this)};
    daxo::Subscription<WifiInfo> wifi_sub_{state_wifi_, daxo::bind<&StateSources::on_wifi>(this)};
    daxo::Subscription<UpdaterUpdateState> update_state_sub_{
        updater_get_update_state(updater_), daxo::bind<&StateSources::on_update_state>(this)};
    daxo::Subscription<UpdaterCheckState> check_state_sub_{
        updater_get_check_state(updater_), daxo::bind<&StateSources::on_check_state>(this)};
    daxo::Subscription<TimeSettings> time_settings_sub_{
        state_time_settings_, daxo::bind<&StateSources::on_time_settings>(this)};
    daxo::Subscription<MatterEvent> matter_sub_{matter_get_pubsub(matter_),
                                                daxo::bind<&StateSources::on_matter>(this)};
    daxo::Subscription<InputEvent> input_sub_{input_events_.get(),
                                              daxo::bind<&StateSources::on_input>(this)};
    daxo::Subscription<VeskTimerEvent> vesk_timer_sub_{
        vesk_timer_get_pubsub(vesk_timer_), daxo::bind<&StateSources::on_vesk_timer>(this)};
    daxo::Subscription<BleState> ble_sub_{ble_get_pubsub(ble_),
                                          daxo::bind<&StateSources::on_ble>(this)};
    daxo::Subscription<UpdaterSettings> updater_settings_sub_{
        updater_get_settings_state(updater_), daxo::bind<&StateSources::on_updater_settings>(this)};
};

KVZ_State_StateUpdate* StateSources::collect_power() {
    PowerInfo info;
    power_get_info(power_, &info);
    return update_power(info);
}

KVZ_State_StateUpdate* StateSources::collect_audio() {
    return update_audio_volume(audio_get_volume(audio_));
}

KVZ_State_StateUpdate* StateSources::collect_matter() {
    MatterCommissionedFabrics fabrics{};
    matter_get_commissioned_fabrics(matter_, &fabrics);
    return update_matter(fabrics);
}

KVZ_State_StateUpdate* StateSources::collect_update_check() {
    const auto state = daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater_));
    daxo::String version;
    UpdateCheckInfo info{};
    info.version = version;
    updater_get_check_info(updater_, &info);
    return update_update_check(state, version.view());
}

KVZ_State_StateUpdate* StateSources::collect_vesk_timer() {
    VeskTimerSnapshot snapshot;
    vesk_timer_get_snapshot(vesk_timer_, &snapshot);
    return update_vesk_timer(snapshot);
}

KVZ_State_StateUpdate* StateSources::collect_vesk_timer_profiles() {
    std::array<VeskTimerProfile, VeskTimerProfileIdMax> profiles;
    for (uint8_t id = 0; id < VeskTimerProfileIdMax; ++id) {
        vesk_timer_get_profile(vesk_timer_, static_cast<VeskTimerProfileId>(id), &profiles[id]);
    }
    return update_vesk_timer_profiles(profiles);
}

KVZ_State_StateUpdate* StateSources::collect_autoupdate() {
    UpdaterSettings settings;
    updater_get_settings(updater_, &settings);
    return update_autoupdate(settings);
}

KVZ_State_StateUpdate* StateSources::collect_ble() {
    BleState state;
    return ble_get_state(ble_, &state) ? update_ble(state) : nullptr;
}

KVZ_State_StateUpdate* StateSources::collect_device_name() {
    daxo::String name;
    device_name_get(device_name_, name);
    return update_device_name(name.c_str());
}

KVZ_State_StateUpdate* StateSources::collect_frame() {
    KVZ_State_StateUpdate* update = nullptr;
    screen_streamer_get_single_frame(
        state_publisher_get_screen_streamer(publisher_),
        [](GuiDisplayId display, const ScreenStreamerFrame* frame, uint8_t, void* context) {
            *static_cast<KVZ_State_StateUpdate**>(context) = update_frame(display, *frame);
        },
        &update);
    return update;
}

void StateSources::store(uint32_t fetch_flags) {
    struct Row {
        FetchFlag flag;
        void (StateSources::*store)();
    };
    static constexpr Row kRows[] = {
        {FetchFlagPowerEvent, &StateSources::store_power},
        {FetchFlagAudioEvent, &StateSources::store_audio},
        {FetchFlagMatterEvent, &StateSources::store_matter},
        {FetchFlagUpdaterCheckEvent, &StateSources::store_update_check},
        {FetchFlagVeskTimer, &StateSources::store_vesk_timer},
        {FetchFlagVeskTimerProfiles, &StateSources::store_vesk_timer_profiles},
        {FetchFlagAutoupdateEvent, &StateSources::store_autoupdate},
        {FetchFlagBle, &StateSources::store_ble},
    };
    for (const Row& row : kRows) {
        if (fetch_flags & row.flag) (this->*row.store)();
    }
}

std::vector<SharedStateUpdate> StateSources::collect_all() {
    std::vector<SharedStateUpdate> updates;
    const auto add = [&](KVZ_State_StateUpdate* update) {
        if (update) updates.emplace_back(update);
    };
    add(update_brightness(daxo::read_state<BrightnessControlState>(state_brightness_)));
    add(collect_power());
    add(collect_audio());
    add(collect_matter());
    add(collect_autoupdate());
    add(collect_vesk_timer());
    add(collect_vesk_timer_profiles());
    add(collect_ble());
    add(collect_device_name());
    const auto settings = daxo::read_state<TimeSettings>(state_time_settings_);
    add(update_timezone(settings.timezone, time_get_timestamp_ms()));
    add(update_wifi(daxo::read_state<WifiInfo>(state_wifi_)));
    add(collect_frame());
    return updates;
}

StateSources* state_publisher_subscribe(StatePublisher* instance) {
    daxo_check(instance);
    return new StateSources(instance);
}

void state_publisher_store(StateSources* sources, uint32_t fetch_flags) {
    daxo_check(sources);
    sources->store(fetch_flags);
}

std::vector<SharedStateUpdate> state_publisher_collect_all(StateSources* sources) {
    daxo_check(sources);
    return sources->collect_all();
}

void screen_streamer_callback(GuiDisplayId display, const ScreenStreamerFrame* frame,
                              uint8_t stream_flags, void* context) {
    daxo_check(frame && context);
    state_publisher_schedule_state_update(static_cast<StatePublisher*>(context),
                                          update_frame(display, *frame),
                                          static_cast<StreamFlag>(stream_flags));
}
