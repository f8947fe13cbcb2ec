#include <atomic>
#include <optional>

#include "applications/services/gui/modules/smenu/smenu.h"
#include "applications/services/gui/modules/smenu/smenu_item_editable.h"
#include "applications/services/gui/modules/smenu/smenu_item_simple.h"
#include "applications/system/js_app_launcher/launcher.h"
#include "lib/daxo/lock.h"

namespace js_app_launcher {

namespace {

struct SetupScene;

/// How one kind of setting shows in the list, and how an edit on the device is kept.
struct ItemTypeApi {
    SMenuItem* (*build)(SMenu* menu, const SettingProviderSetting* setting);
    void (*store)(void* value, int32_t item_value);  ///< Null: not edited on the device.
};

SMenuItem* add_simple(SMenu* menu, const JsAppSettingsNode* node, const char* auxiliary) {
    SMenuItemSimple* item = smenu_item_simple_alloc(smenu_get_base(menu));
    smenu_item_simple_set_primary_text(item, node->label);
    if (auxiliary) smenu_item_simple_set_auxiliary_text(item, auxiliary);
    return smenu_item_simple_get_base(item);
}

SMenuItem* finish_editable(SMenuItemEditable* item, const JsAppSettingsNode* node, int32_t value) {
    smenu_item_editable_set_primary_text(item, node->label);
    smenu_item_editable_set_value(item, value);
    return smenu_item_editable_get_base(item);
}

const JsAppSettingsNode* node_of(const SettingProviderSetting* setting) {
    return js_app_settings_storage_get_node(setting);
}

template <typename T>
T& value_of(const SettingProviderSetting* setting) {
    return *static_cast<T*>(js_app_settings_storage_get_value(setting));
}

constexpr ItemTypeApi kItemTypes[JsAppSettingsNodeTypesCount] = {
    // Bool
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         return finish_editable(smenu_item_editable_switch_alloc(smenu_get_base(menu)),
                                node_of(setting), value_of<bool>(setting) ? 1 : 0);
     },
     [](void* value, int32_t item_value) { *static_cast<bool*>(value) = item_value != 0; }},
    // Int
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         const JsAppSettingsIntData& data = node_of(setting)->data.int_data;
         return finish_editable(smenu_item_editable_spinbox_alloc(
                                    smenu_get_base(menu), nullptr, data.min_value, data.max_value,
                                    static_cast<int32_t>(data.value_step)),
                                node_of(setting), value_of<int32_t>(setting));
     },
     [](void* value, int32_t item_value) { *static_cast<int32_t*>(value) = item_value; }},
    // String
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         const JsAppSettingsNode* node = node_of(setting);
         return add_simple(menu, node,
                           node->data.string_data.is_sensitive ? "***" : &value_of<char>(setting));
     },
     nullptr},
    // Enum
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         const JsAppSettingsEnumData& data = node_of(setting)->data.enum_data;
         const char* labels[kJsAppSettingsMaxEnumOptions];
         for (uint32_t i = 0; i < data.options_count; ++i) labels[i] = data.options[i].label;
         return finish_editable(
             smenu_item_editable_selector_alloc(smenu_get_base(menu), labels,
                                                static_cast<int32_t>(data.options_count)),
             node_of(setting), value_of<int32_t>(setting));
     },
     [](void* value, int32_t item_value) { *static_cast<int32_t*>(value) = item_value; }},
    // Color
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         daxo::String text;
         js_app_settings_color_format(&value_of<Color>(setting), text);
         return add_simple(menu, node_of(setting), text.c_str());
     },
     nullptr},
    // Time
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         daxo::String text;
         js_app_settings_time_format(&value_of<JsAppSettingsTimeValue>(setting), text);
         return add_simple(menu, node_of(setting), text.c_str());
     },
     nullptr},
    // Geo
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         const auto& geo = value_of<JsAppSettingsGeoValue>(setting);
         return add_simple(menu, node_of(setting),
                           geo.name[0] ? geo.name : js_app_settings_geo_mode_format(geo.mode));
     },
     nullptr},
    // Group
    {[](SMenu* menu, const SettingProviderSetting* setting) {
         return add_simple(menu, node_of(setting), nullptr);
     },
     nullptr},
};

const ItemTypeApi& item_type_of(const SettingProviderSetting* setting) {
    const JsAppSettingsNodeType type = node_of(setting)->type;
    daxo_check(type < JsAppSettingsNodeTypesCount);
    return kItemTypes[type];
}

/// The settings of the app as lists, one level for each open group.
struct SetupScene {
    void on_enter();
    void on_exit();
    bool on_event(const SceneManagerEvent& event);

    void rebuild_level();
    void build_items(SMenu* menu, bool is_interactive);
    void show_status(ShowStatus status);
    void on_item_selected();
    bool on_back();

    static void on_value_changed(SMenuItem* item);
    static void on_item_chosen(SMenuItem* item);

    Launcher& app;
    SMenu* front_menu = nullptr;
    SMenu* back_menu = nullptr;
    std::atomic<const SettingProviderSetting*> pending_setting = nullptr;
    std::optional<daxo::Mutex> settings_mutex;
};

SetupScene* scene_of(SMenuItem* item) {
    SMenu* menu = smenu_get_from_item(item);
    daxo_check(menu);
    auto* scene = static_cast<SetupScene*>(widget_get_context(smenu_get_base(menu)));
    daxo_check(scene);
    return scene;
}

const SettingProviderSetting* setting_of(SMenuItem* item) {
    auto* setting =
        static_cast<const SettingProviderSetting*>(widget_get_context(smenu_item_get_base(item)));
    daxo_check(setting);
    return setting;
}

void SetupScene::on_enter() {
    front_menu = nullptr;
    back_menu = nullptr;
    settings_mutex.emplace();
    JsAppSettingsStorage* storage = app.settings_storage();
    if (!storage) return show_status(ShowStatusSettingsSchemaMissing);
    if (!js_app_settings_storage_load(storage)) return show_status(ShowStatusSettingsLoadFailed);

    if (app.setup_levels.empty()) {
        const auto& root = std::get<SettingProviderStructInterface>(
            js_app_settings_storage_get_root(storage)->interface);
        app.setup_levels.push_back({root.inner_settings, root.inner_settings_count, nullptr});
    }
    const GuiLock lock = app.lock();
    front_menu = smenu_alloc(app.front(), true);
    back_menu = smenu_alloc(app.back_window(), false);
    widget_set_context(smenu_get_base(front_menu), this);
    widget_set_context(smenu_get_base(back_menu), this);
    rebuild_level();
}

void SetupScene::on_exit() {
    {
        const GuiLock lock = app.lock();
        if (front_menu) smenu_free(std::exchange(front_menu, nullptr));
        if (back_menu) smenu_free(std::exchange(back_menu, nullptr));
    }
    settings_mutex.reset();
}

/// Under the UI lock.
void SetupScene::rebuild_level() {
    pending_setting.store(nullptr, std::memory_order_release);
    smenu_reset(front_menu);
    smenu_reset(back_menu);
    build_items(front_menu, true);
    build_items(back_menu, false);
}

void SetupScene::build_items(SMenu* menu, bool is_interactive) {
    const SetupLevel& level = app.setup_levels.back();
    for (size_t i = 0; i < level.settings_count; ++i) {
        const SettingProviderSetting* setting = &level.settings[i];
        const ItemTypeApi& type = item_type_of(setting);
        SMenuItem* item = type.build(menu, setting);
        if (is_interactive) {
            smenu_item_set_callback(item, type.store ? on_value_changed : on_item_chosen);
            widget_set_context(smenu_item_get_base(item),
                               const_cast<SettingProviderSetting*>(setting));
        }
        if (setting == level.selected_setting) smenu_set_selected_item_index(menu, i);
    }
}

void SetupScene::show_status(ShowStatus status) {
    app.show_status = status;
    {
        const GuiLock lock = app.lock();
        nav_bar_pop_locations(app.nav_bar(),
                              app.setup_levels.empty() ? 1 : app.setup_levels.size());
    }
    app.setup_levels.clear();
    scene_manager_replace_current_scene(app.scenes(), SceneIdStatus);
}

/// On the GUI thread, for every step of an edit.
void SetupScene::on_value_changed(SMenuItem* item) {
    SetupScene* scene = scene_of(item);
    const SettingProviderSetting* setting = setting_of(item);
    const int32_t value = smenu_item_editable_get_value(reinterpret_cast<SMenuItemEditable*>(item));
    {
        const daxo::Lock lock{*scene->settings_mutex};
        item_type_of(setting).store(js_app_settings_storage_get_value(setting), value);
    }
    scene->app.send(CustomEventSettingsChanged);
}

/// On the GUI thread.
void SetupScene::on_item_chosen(SMenuItem* item) {
    SetupScene* scene = scene_of(item);
    scene->pending_setting.store(setting_of(item), std::memory_order_release);
    scene->app.send(CustomEventSettingsItemSelected);
}

void SetupScene::on_item_selected() {
    const SettingProviderSetting* setting = pending_setting.load(std::memory_order_acquire);
    if (!setting) return;
    app.setup_levels.back().selected_setting = setting;
    if (setting->type() != SettingProviderSettingTypeStruct) {
        scene_manager_next_scene(app.scenes(), SceneIdWebSetup);
        return;
    }
    const auto& group = std::get<SettingProviderStructInterface>(setting->interface);
    app.setup_levels.push_back({group.inner_settings, group.inner_settings_count, nullptr});
    const GuiLock lock = app.lock();
    rebuild_level();
    nav_bar_push_location(app.nav_bar(), node_of(setting)->label);
}

bool SetupScene::on_back() {
    app.setup_levels.pop_back();
    const GuiLock lock = app.lock();
    nav_bar_pop_location(app.nav_bar());
    if (app.setup_levels.empty()) return false;
    rebuild_level();
    return true;
}

bool SetupScene::on_event(const SceneManagerEvent& event) {
    if (event.type == SceneManagerEventTypeBack) return !app.setup_levels.empty() && on_back();
    if (event.type != SceneManagerEventTypeCustom) return false;
    if (event.event == CustomEventSettingsChanged) {
        const daxo::Lock lock{*settings_mutex};
        js_app_settings_storage_save(app.settings_storage());
        return true;
    }
    if (event.event == CustomEventSettingsItemSelected) {
        on_item_selected();
        return true;
    }
    return false;
}

}  // namespace

constinit const Scene setup_scene = scene_class<SetupScene, Launcher>();

}  // namespace js_app_launcher
