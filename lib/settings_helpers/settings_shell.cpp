/*
 * Turns a settings app's ShellLayout into the GUI's scene app layout and forwards dialog choices
 * as custom events.
 */
#include "lib/settings_helpers/settings_shell.h"

namespace settings {

namespace {

constexpr int32_t kNavBarHeight = 16;

}  // namespace

gui::SceneAppLayout scene_app_layout(const ShellLayout& layout) {
    // The four queue values go by position: the limit and message for custom events, then those
    // for Back.
    return {
        .scenes = layout.scenes,
        .nav_bar = gui::NavBarLook{.header_image = kBackIcon,
                                   .header_text = layout.header_text,
                                   .location = layout.location,
                                   .height = kNavBarHeight,
                                   .padding = gui::Edges{1, 0, 0, 2},
                                   .is_visible = layout.shows_nav_bar},
        .sends_about_to_exit = layout.handles_signals,
        .about_to_exit_event = kEventAboutToExit,
        .queues = {layout.event_limit, layout.dropped_event, layout.back_limit,
                   layout.dropped_back},
        .tag = layout.tag,
    };
}

Shell::Shell(const ShellLayout& layout, void* scene_context)
    : SceneApp([&layout] { return scene_app_layout(layout); }, scene_context) {}

void Shell::send_option(uint8_t option, void* shell) {
    // The option indexes the two stored dialog events, so 2 or more stops here. With events {7,
    // 8}, option 1 sends 8.
    daxo_check(shell && option < 2);
    auto* self = static_cast<Shell*>(shell);
    self->send(self->dialog_events_[option]);
}

}  // namespace settings
