#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/system/js_app_launcher/launcher.h"

namespace js_app_launcher {

namespace {

// The address is that of the USB link's default; the owner finds it on the box.
constexpr char kSetUpText[] = "Set up via\nhttp://10.0.4.20";
constexpr gui::KeyBinding kLeaveKeys[] = {{InputKeyOk, CustomEventSceneExitRequested},
                                          {InputKeyStart, CustomEventSceneExitRequested}};

/// For settings that only the HTTP API can change.
struct WebSetupScene {
    void on_enter() {
        const GuiLock lock = app.lock();
        app.bind_keys(kLeaveKeys);
        widget_set_visible(nav_bar_get_base(app.nav_bar()), false);

        front_layout = flex_layout_alloc(app.front(), FlexLayoutTypeRow);
        flex_layout_set_align(front_layout, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);
        Widget* front = flex_layout_get_base(front_layout);
        StatusView* status = status_view_alloc(front);
        status_view_set_primary_text(status, kSetUpText);
        status_view_set_icon(status, "/ext/apps_assets/shared/images/info_front_8x8.image", false);
        flex_layout_set_child_widget_grow(front_layout, status_view_get_base(status), 1);
        Image* arrow = image_alloc(front);
        image_set_source(arrow, "/ext/apps_assets/shared/images/back_arrow_front_7x7.image");
        // The row keeps the text beside the arrow, never under it: a fade there would only dim
        // the address's last digits.
        widget_set_size_content(image_get_base(arrow));

        back_status = status_view_alloc(app.back_window());
        status_view_set_primary_text(back_status, kSetUpText);
        status_view_set_icon(back_status, "/ext/apps_assets/shared/images/info_back_11x11.image",
                             false);
    }

    void on_exit() {
        app.scene_left();
        const GuiLock lock = app.lock();
        flex_layout_free(front_layout);
        status_view_free(back_status);
        widget_set_visible(nav_bar_get_base(app.nav_bar()), true);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeCustom ||
            event.event != CustomEventSceneExitRequested) {
            return false;
        }
        scene_manager_previous_scene(app.scenes());
        return true;
    }

    Launcher& app;
    FlexLayout* front_layout = nullptr;
    StatusView* back_status = nullptr;
};

}  // namespace

constinit const Scene web_setup_scene = scene_class<WebSetupScene, Launcher>();

}  // namespace js_app_launcher
