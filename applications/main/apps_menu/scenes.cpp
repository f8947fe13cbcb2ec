/*
 * Draws the three scenes of the apps menu on both displays: a title card, the list of installed
 * apps, and a notice for when the list is empty. Ok or Start on the card opens the list; a chosen
 * row comes back as a custom event whose number is the row's index, and that app is started and
 * remembered. Each scene builds its widgets on entry and frees them on exit, taking the UI lock
 * around widget work. The list hands over to the notice by itself when no app qualifies.
 */
#include <optional>
#include <string>
#include <vector>

#include "applications/main/apps_menu/apps_menu_internal.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/title_card.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/js_app/js_app.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace apps_menu {

namespace {

constexpr char kTag[] = "AppsMenu";
constexpr char kTitle[] = "APPS";
constexpr char kFrontAnimation[] =
    "/ext/apps_assets/apps_menu/animations/apps_menu_front_13x13.anim";
constexpr char kBackIcon[] = "/ext/apps_assets/apps_menu/images/apps_menu_back_18x18.image";
constexpr daxo::Milliseconds kFirstShine = 1000ms;
constexpr daxo::Milliseconds kShineInterval = 5000ms;
// 256 rows take the indexes 0 to 255, just short of CustomEventLaunchMain at 256, so no row can be
// mistaken for another event.
constexpr uint32_t kMaxItems = CustomEventIndexMax + 1;
// A row costs some 1.8 KiB on each display; a volume full of apps must not take the last of the
// heap from the services.
constexpr size_t kListHeapReserve = 128 * 1024;
constexpr gui::KeyBinding kLaunchKeys[] = {{InputKeyOk, CustomEventLaunchMain},
                                           {InputKeyStart, CustomEventLaunchMain}};

/// The title card, which a wave of light passes over now and then.
struct StartScene {
    void on_enter() {
        const GuiLock lock = app.lock();
        app.show_nav_bar(lock, false);
        app.bind_keys(kLaunchKeys);
        front_card = anim_title_card_alloc(app.front());
        anim_title_card_set_title(front_card, kTitle);
        anim_title_card_set_icon(front_card, kFrontAnimation);
        // The entrance plays once; coming back from the list goes straight to the steady
        // animation.
        anim_title_card_run_icon_anim(front_card, is_not_first_enter ? "steady" : "enter");
        is_not_first_enter = true;
        back_card = title_card_alloc(app.back_window());
        title_card_set_title(back_card, kTitle);
        title_card_set_icon(back_card, kBackIcon);
        is_timer_initial_run = true;
        timer.emplace(app.loop(), daxo::bind<&StartScene::on_timer>(this),
                      DaxoEventLoopTimerTypePeriodic);
        timer->start(kFirstShine);
    }

    void on_exit() {
        // The timer goes before the cards, because on_timer() uses front_card and must not run
        // after it is freed.
        timer.reset();
        app.scene_left();
        const GuiLock lock = app.lock();
        anim_title_card_free(front_card);
        title_card_free(back_card);
    }

    bool on_event(const SceneManagerEvent& event) {
        // The apps menu is never left by Back.
        if (event.type == SceneManagerEventTypeBack) return true;
        if (event.type != SceneManagerEventTypeCustom) return false;
        if (event.event == CustomEventLaunchMain) {
            scene_manager_next_scene(app.scenes(), SceneIdMain);
            return true;
        }
        if (event.event == CustomEventAboutToExit) {
            const GuiLock lock = app.lock();
            anim_title_card_run_icon_anim(front_card, "exit");
            return true;
        }
        return false;
    }

    void on_timer() {
        {
            const GuiLock lock = app.lock();
            anim_title_card_run_background_anim(front_card);
        }
        // Replaces the short first delay with the longer interval: the light passes at about 1, 6
        // and 11 seconds after entry.
        if (is_timer_initial_run) timer->start(kShineInterval);
    }

    AppsMenu& app;
    AnimTitleCard* front_card = nullptr;
    TitleCard* back_card = nullptr;
    std::optional<daxo::LoopTimer> timer;
    bool is_not_first_enter = false;
    bool is_timer_initial_run = false;
};

/// The installed apps, in the registry's order.
struct MainScene {
    void on_enter() {
        // Cleared together with building new menus, because a row's index is also its place in
        // app_ids.
        app_ids.clear();
        is_cut_short = false;
        {
            const GuiLock lock = app.lock();
            front_menu = menu_alloc(app.front());
            back_menu = menu_alloc(app.back_window());
        }
        // Must be read before the listing, as on_app() filters by it.
        is_debug = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
        // Called without the UI lock, which on_app() takes for one app at a time. The test for an
        // empty list below counts on every on_app() call having been made when this returns.
        js_app_registry_list_apps(on_app, this);
        {
            const GuiLock lock = app.lock();
            widget_set_scrollbar_enabled(menu_get_base(front_menu), true);
            widget_set_scrollbar_enabled(menu_get_base(back_menu), true);
            app.show_nav_bar(lock, true);
        }
        if (app_ids.empty()) scene_manager_next_scene(app.scenes(), SceneIdEmpty);
    }

    void on_exit() {
        const GuiLock lock = app.lock();
        menu_free(front_menu);
        menu_free(back_menu);
        app_ids.clear();
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeCustom || event.event > CustomEventIndexMax) {
            return false;
        }
        // The layout lets events outlive the scene that sent them, so the index is checked against
        // the list as it is now.
        if (event.event < app_ids.size() &&
            start_application(app_ids[event.event].c_str(), ModeShowMenu)) {
            // Stored only once the launcher has accepted the app, so a refused one is not resumed
            // at the next start.
            set_active_application(&app.settings, app_ids[event.event].c_str());
        }
        return true;
    }

    static void on_app(const JsAppInfo* info, void* context) {
        auto* scene = static_cast<MainScene*>(context);
        if (scene->app_ids.size() >= kMaxItems) return;
        // A hidden debug app takes no index, so the visible rows stay numbered without gaps.
        if (info->manifest.is_debug && !scene->is_debug) return;
        if (memmgr_get_free_heap() < kListHeapReserve) {
            // The exchange makes the warning appear once per entry, however many apps are turned
            // away. The free heap is measured again for each app.
            if (!std::exchange(scene->is_cut_short, true))
                DAXO_LOG_W(kTag, "No memory for more apps");
            return;
        }
        // The size before the append is the place that the new id will get: the first app is 0,
        // the second 1.
        const auto index = static_cast<uint32_t>(scene->app_ids.size());
        const GuiLock lock = scene->app.lock();
        // Only the front row reports a choice, through send_index. The back row has the same name
        // and index but no callback, so one choice sends one event.
        menu_add_item(scene->front_menu, info->manifest.name, nullptr, info->path.icon.front, index,
                      &AppsMenu::send_index, scene->app.event_context());
        menu_add_item(scene->back_menu, info->manifest.name, nullptr, info->path.icon.back, index,
                      nullptr, nullptr);
        // Stores its own copy of the id, so a later launch does not depend on info once this
        // callback is over. Both menus and this list must grow together.
        scene->app_ids.emplace_back(info->manifest.id);
    }

    AppsMenu& app;
    Menu* front_menu = nullptr;
    Menu* back_menu = nullptr;
    std::vector<std::string> app_ids;
    bool is_debug = false;
    bool is_cut_short = false;
};

/// No app is installed, or none that may show.
struct EmptyScene {
    void on_enter() {
        const GuiLock lock = app.lock();
        front_status = status_view_alloc(app.front());
        status_view_set_primary_text(front_status, "No apps yet, go to\nhttp://10.0.4.20");
        status_view_set_icon(front_status, "/ext/apps_assets/shared/images/info_front_8x8.image",
                             false);
        back_status = status_view_alloc(app.back_window());
        status_view_set_primary_text(back_status, "No apps yet. Add via http://10.0.4.20");
        status_view_set_icon(back_status, "/ext/apps_assets/shared/images/error_back_11x11.image",
                             false);
    }

    void on_exit() {
        const GuiLock lock = app.lock();
        status_view_free(front_status);
        status_view_free(back_status);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeBack) return false;
        // Goes past the list to the title card. Stepping back into the list would find it empty
        // again and lead straight back here.
        scene_manager_search_and_switch_to_previous_scene(app.scenes(), SceneIdStart);
        return true;
    }

    AppsMenu& app;
    StatusView* front_status = nullptr;
    StatusView* back_status = nullptr;
};

}  // namespace

// constinit makes the compiler insist on constant initialisation, so the scene table in
// apps_menu.cpp does not depend on the order of start-up code.
constinit const Scene start_scene = scene_class<StartScene, AppsMenu>();
constinit const Scene main_scene = scene_class<MainScene, AppsMenu>();
constinit const Scene empty_scene = scene_class<EmptyScene, AppsMenu>();

}  // namespace apps_menu
