#include "applications/main/vesk/app.h"

#include <algorithm>
#include <memory>

#include "applications/main/vesk/scenes/scenes.h"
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

VeskAppRunMode parse_run_mode(std::string_view args) {
    return args.find("timer") != args.npos ? VeskAppRunModeTimer : VeskAppRunModeNormal;
}

VeskAppPresetId parse_preset_id(std::string_view args) {
    return args.find("custom") != args.npos ? VeskAppPresetIdCustom : VeskAppPresetIdVesk;
}

}  // namespace

App::App(std::string_view args)
    : run_mode_(parse_run_mode(args)),
      global_preset_(vesk_app_global_presets[parse_preset_id(args)]) {
    scenes_.reset(scene_manager_alloc(vesk_scenes, VeskAppSceneIdMax, this));

    const GuiLock lock{gui_};
    gui_layer_add_input_callback(gui_get_layer(gui_, GuiLayerIdMain), daxo::thunk<&App::on_input>,
                                 this);
    build_windows();
}

App::~App() {
    if (stops_timer_on_exit_) vesk_timer_stop(timer_);
    front_display_set_blanked(front_display_, false);
    scenes_.reset();

    const GuiLock lock{gui_};
    gui_layer_remove_input_callback(gui_get_layer(gui_, GuiLayerIdMain),
                                    daxo::thunk<&App::on_input>);
    transition_overlay_free(transition_overlay_);
    widget_free(front());
    mirror_card_free(timer_card_);
    flex_layout_free(back_container_);
}

void App::build_windows() {
    Widget* front_root = gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront);
    windows_[GuiDisplayIdFront] = widget_alloc(front_root);
    transition_overlay_ = transition_overlay_alloc(front_root);
    transition_overlay_set_pressed_widget(transition_overlay_, front());

    Widget* back_root = gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack);
    back_container_ = flex_layout_alloc(back_root, FlexLayoutTypeColumn);
    flex_layout_set_spacing(back_container_, 2);

    nav_bar_ = nav_bar_alloc(flex_layout_get_base(back_container_));
    nav_bar_set_header_image(nav_bar_, global_preset_.header_img_path);
    widget_set_height(nav_bar_get_base(nav_bar_), 20);
    widget_set_padding(nav_bar_get_base(nav_bar_), 2, 2, 0, 0);

    timer_card_ = mirror_card_alloc(back_root);
    mirror_card_set_header_text(timer_card_, "ACTIVE");
    mirror_card_set_footer_secondary_text(timer_card_, "LEFT");
    Widget* card = mirror_card_get_base(timer_card_);
    widget_set_align(card, AlignCenter);
    widget_set_margin(card, 0, 0, 2, 2);
    widget_set_visible(card, false);

    windows_[GuiDisplayIdBack] = widget_alloc(flex_layout_get_base(back_container_));
    flex_layout_set_child_widget_grow(back_container_, window(GuiDisplayIdBack), 1);
}

void App::run() {
    open_record();
    // The timer that has started the app follows with its configuration, and asks to be shown.
    if (run_mode_ == VeskAppRunModeNormal) open(VeskAppSceneIdStart);
    loop_.run();
    close_record();
}

// Events

void App::send(uint32_t event, VeskEventValue value) {
    events_.post({{SceneManagerEventTypeCustom, event}, value, epoch_});
}

void App::send_index(uint32_t index, void* app) {
    if (index < VeskCustomEventIndexMax) static_cast<App*>(app)->send(index);
}

void App::run_later(daxo::Milliseconds delay, daxo::Callback<void()> callback) {
    later_.emplace(loop_, callback).start(delay);
}

/// On the GUI thread.
bool App::on_input(const InputEvent* input) {
    if (input->type != InputTypeShort) return false;
    if (input->key == InputKeyBack) return events_.post({{SceneManagerEventTypeBack, 0}, {}, 0});

    const auto binding = std::ranges::find(keys_, input->key, &KeyBinding::key);
    if (binding == keys_.end()) return false;
    send(binding->event);
    return true;
}

void App::on_event(const Event& event) {
    if (event.what.type == SceneManagerEventTypeBack) {
        scene_manager_handle_back_event(scenes_);
    } else if (event.epoch == epoch_) {
        event_value_ = event.value;
        scene_manager_handle_custom_event(scenes_, event.what.event);
    }
}

// The timer's requests reach the scene at once. By way of the mailbox, the end of one run could
// arrive after the request to show the next.

void App::on_set_config(const VeskAppConfig& config) {
    set_config(config);
    scene_manager_handle_custom_event(scenes_, VeskCustomEventAppConfigChanged);
}

void App::on_show_timer() {
    if (scene_manager_get_current_scene_id(scenes_) == VeskAppSceneIdTimer) {
        ++epoch_;  // What waits is about the run before, and the timer announces the new one next.
    } else {
        show_timer_requested = true;
        open(VeskAppSceneIdShowTimer);
    }
}

void App::on_request_exit() {
    if (run_mode_ == VeskAppRunModeTimer) return end_without_stop();
    scene_manager_handle_custom_event(scenes_, VeskCustomEventReturnToStart);
}

/// For when the run is no longer the app's: a Stop would hit the one that a peer begins next.
void App::end_without_stop() {
    stops_timer_on_exit_ = false;
    loop_.stop();
}

// Scenes

void App::open(VeskAppSceneId scene, VeskTransitionType transition) {
    prepare_transition(transition);
    open(scene);
}

void App::return_to_start(VeskTransitionType transition) {
    prepare_transition(transition);
    if (!scene_manager_search_and_switch_to_previous_scene(scenes_, VeskAppSceneIdStart)) {
        end_without_stop();
    }
}

void App::stop_run() {
    vesk_timer_stop(timer_);
    return_to_start(VeskTransitionTypeDefault);
}

void App::clear_scene() {
    later_.reset();
    const GuiLock lock{gui_};
    keys_ = {};
    for (Widget* window : windows_) lv_obj_clean(window);
    ++epoch_;
}

void App::prepare_transition(VeskTransitionType type) {
    daxo_check(type < VeskTransitionTypeMax);
    const GuiLock lock{gui_};
    transition_overlay_set_preset(transition_overlay_, &vesk_transitions[type]);
    transition_overlay_show(transition_overlay_);
}

void App::start_transition() {
    const GuiLock lock{gui_};
    transition_overlay_start(transition_overlay_);
}

// The displays

void App::show_nav_bar() {
    const GuiLock lock{gui_};
    nav_bar_reset_location(nav_bar_);
    widget_set_visible(mirror_card_get_base(timer_card_), false);
    widget_set_visible(nav_bar_get_base(nav_bar_), true);
}

void App::show_timer_card() {
    const GuiLock lock{gui_};
    widget_set_visible(nav_bar_get_base(nav_bar_), false);
    widget_set_visible(mirror_card_get_base(timer_card_), true);
    mirror_card_set_show_header(timer_card_, false);
    mirror_card_set_show_footer(timer_card_, false);
}

void App::push_location(const char* name) {
    const GuiLock lock{gui_};
    nav_bar_push_location(nav_bar_, name);
}

void App::pop_location() {
    const GuiLock lock{gui_};
    nav_bar_pop_location(nav_bar_);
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
