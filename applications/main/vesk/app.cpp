#include "applications/main/vesk/app.h"

#include <memory>

#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/scenes/timer_view.h"
#include "applications/services/gui/widget_class.h"

namespace vesk {

namespace {

constexpr char kTag[] = "Vesk";

constexpr size_t kActivePriority = 101;
constexpr size_t kInactivePriority = 9;

constexpr VeskAppGlobalPreset vesk_app_global_presets[] = {
    {"/ext/apps_assets/vesk/images/header_vesk_41x16.image",
     "/ext/apps_assets/vesk/animations/start_logo_vesk_41x16.anim", VeskTimerProfileIdVesk},
    {"/ext/apps_assets/vesk/images/header_custom_41x16.image",
     "/ext/apps_assets/vesk/animations/start_logo_custom_41x16.anim", VeskTimerProfileIdCustom},
};

constexpr SceneArray vesk_scenes[VeskAppSceneIdMax] = {
    &start_scene,
    &overview_scene,
    &timer_scene,
    &next_scene,
    &progress_scene,
    &ending_scene,
    &finish_scene,
    &setup_scene,
    &setup_timer_scene,
    &setup_theme_scene,
    &setup_smart_home_scene,
    &show_timer_scene,
};

gui::SceneAppLayout layout_of(const VeskAppGlobalPreset& preset) {
    return {
        .scenes = vesk_scenes,
        .nav_bar = gui::NavBarLook{.header_image = preset.header_img_path,
                                   .height = 20,
                                   .padding = gui::Edges{2, 2, 0, 0},
                                   .spacing = 2},
        .takes_signals = false,
        .back_keeps_event_order = true,
        .index_limit = VeskCustomEventIndexMax,
        .tag = kTag,
    };
}

VeskAppRunMode parse_run_mode(std::string_view args) {
    return args.find("timer") != args.npos ? VeskAppRunModeTimer : VeskAppRunModeNormal;
}

VeskAppPresetId parse_preset_id(std::string_view args) {
    return args.find("custom") != args.npos ? VeskAppPresetIdCustom : VeskAppPresetIdVesk;
}

}  // namespace

App::App(std::string_view args)
    : SceneApp([args] { return layout_of(vesk_app_global_presets[parse_preset_id(args)]); }, this),
      VeskApp(loop()),
      run_mode_(parse_run_mode(args)),
      global_preset_(vesk_app_global_presets[parse_preset_id(args)]) {}

App::~App() {
    if (stops_timer_on_exit_) vesk_timer_stop(timer_);
    front_display_set_blanked(front_display_, false);
    leave_scenes();

    const GuiLock lock{gui()};
    transition_overlay_free(transition_overlay_);
    mirror_card_free(timer_card_);
}

/// Beside what the frame makes: the overlay for the front's transitions, and the card with the
/// mirror in place of the back's column.
void App::build_windows() {
    start();
    const GuiLock lock{gui()};
    transition_overlay_ =
        transition_overlay_alloc(gui_get_root(gui(), GuiLayerIdMain, GuiDisplayIdFront));
    transition_overlay_set_pressed_widget(transition_overlay_, front());

    timer_card_ = timer_card_alloc(gui_get_root(gui(), GuiLayerIdMain, GuiDisplayIdBack));
}

void App::run() {
    build_windows();
    open_record();
    // The timer that has started the app follows with its configuration, and asks to be shown.
    if (run_mode_ == VeskAppRunModeNormal) open(VeskAppSceneIdStart);
    run_loop();
    close_record();
}

// The timer's requests reach the scene at once. By way of the mailbox, the end of one run could
// arrive after the request to show the next.

void App::on_set_config(const VeskAppConfig& config) {
    set_config(config);
    scene_manager_handle_custom_event(scenes(), VeskCustomEventAppConfigChanged);
}

void App::on_show_timer() {
    if (current_scene() == VeskAppSceneIdTimer) {
        // What waits is about the run before, and the timer announces the new one next.
        drop_waiting_events();
    } else {
        show_timer_requested = true;
        open(VeskAppSceneIdShowTimer);
    }
}

void App::on_request_exit() {
    if (run_mode_ == VeskAppRunModeTimer) return end_without_stop();
    scene_manager_handle_custom_event(scenes(), VeskCustomEventReturnToStart);
}

/// For when the run is no longer the app's: a Stop would hit the one that a peer begins next.
void App::end_without_stop() {
    stops_timer_on_exit_ = false;
    stop();
}

// Scenes

void App::open(VeskAppSceneId scene, VeskTransitionType transition) {
    prepare_transition(transition);
    open(scene);
}

void App::return_to_start(VeskTransitionType transition) {
    prepare_transition(transition);
    if (!scene_manager_search_and_switch_to_previous_scene(scenes(), VeskAppSceneIdStart)) {
        end_without_stop();
    }
}

void App::stop_run() {
    vesk_timer_stop(timer_);
    return_to_start(VeskTransitionTypeDefault);
}

void App::clear_scene() {
    scene_left();
    const GuiLock lock{gui()};
    clear_windows();
}

void App::prepare_transition(VeskTransitionType type) {
    daxo_check(type < VeskTransitionTypeMax);
    const GuiLock lock{gui()};
    transition_overlay_set_preset(transition_overlay_, &vesk_transitions[type]);
    transition_overlay_show(transition_overlay_);
}

void App::start_transition() {
    const GuiLock lock{gui()};
    transition_overlay_start(transition_overlay_);
}

// The displays

void App::show_menu_column() {
    const GuiLock lock{gui()};
    nav_bar_reset_location(nav_bar());
    widget_set_visible(mirror_card_get_base(timer_card_), false);
    widget_set_visible(nav_bar_get_base(nav_bar()), true);
}

void App::show_timer_card() {
    const GuiLock lock{gui()};
    widget_set_visible(nav_bar_get_base(nav_bar()), false);
    widget_set_visible(mirror_card_get_base(timer_card_), true);
    mirror_card_set_show_header(timer_card_, false);
    mirror_card_set_show_footer(timer_card_, false);
}

void App::set_priority(bool is_active) {
    loader_set_priority(loader_, is_active ? kActivePriority : kInactivePriority);
}

void App::set_front_display_blanking(bool is_blanked) {
    front_display_set_blanked(front_display_, is_blanked && is_show_work_only_enabled_);
}

// The timer

VeskTimerPreset App::timer_preset() const {
    VeskTimerPreset preset;
    vesk_timer_get_preset(timer_, global_preset_.timer_profile_id, &preset);
    return preset;
}

void App::set_timer_preset(const VeskTimerPreset& preset) {
    vesk_timer_set_preset(timer_, global_preset_.timer_profile_id, &preset);
}

VeskTimerRunInfo App::run_info() const {
    VeskTimerRunInfo info;
    vesk_timer_get_run_info(timer_, &info);
    return info;
}

void App::set_config(const VeskAppConfig& config) {
    is_show_work_only_enabled_ = config.is_show_work_only_enabled;
    if (vesk_theme_read(theme_, config.theme_name)) return;
    DAXO_LOG_W(kTag, "Setting default theme");
    vesk_theme_set_default(theme_);
}

}  // namespace vesk

int32_t vesk_app(void* args) {
    std::make_unique<vesk::App>(args ? static_cast<const char*>(args) : "")->run();
    return 0;
}
