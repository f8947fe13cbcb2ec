// localStorage: string pairs of one app id, kept in one JSON file and rewritten on every change.
#include <iterator>
#include <map>
#include <string>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/toolbox/json_file.h"

namespace {

constexpr char kTag[] = "JsLocalStorage";
constexpr char kFolder[] = "/ext/apps_data/jsrunner";
constexpr int kFormatVersion = 1;

/// A pair's node and strings besides their texts, charged to the app's budget.
constexpr size_t kPairOverhead = 96;

enum class Loaded : uint8_t {
    No,
    Yes,
    Unreadable,  ///< The file is there but cannot be read: it must not be overwritten.
};

struct LocalStorage {
    daxo::String filename;
    Loaded loaded = Loaded::No;
    std::map<std::string, std::string> dict;
};

JSClassID class_id;

size_t charge_of(const std::string& key, const std::string& value) {
    return key.size() + value.size() + kPairOverhead;
}

void finalize(JSRuntime*, JSValue object) {
    auto* storage = static_cast<LocalStorage*>(JS_GetOpaque(object, class_id));
    JsRunnerApp* app = js_runner_current_app();
    for (const auto& [key, value] : storage->dict) app->budget.refund(charge_of(key, value));
    delete storage;
}

bool save(const LocalStorage& storage) {
    const daxo::Record<Storage> fs{RECORD_STORAGE};
    if (!storage_simply_mkpath(fs, kFolder)) {
        DAXO_LOG_E(kTag, "Failed to make path: \"%s\".", kFolder);
        return false;
    }
    const JsonDocument root{cJSON_CreateObject()};
    cJSON_AddNumberToObject(root, "format_version", kFormatVersion);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    for (const auto& [key, value] : storage.dict) {
        cJSON_AddItemToObject(data, key.c_str(), cJSON_CreateString(value.c_str()));
    }
    switch (json_file_write(fs, storage.filename.c_str(), root)) {
    case JsonFileStatus::Ok: return true;
    case JsonFileStatus::CannotOpen:
        DAXO_LOG_E(kTag, "Failed to open file for writing: \"%s\".", storage.filename.c_str());
        return false;
    default:
        DAXO_LOG_E(kTag, "Failed to write file: \"%s\".", storage.filename.c_str());
        return false;
    }
}

/// False when the budget refused the stored pairs.
bool use_document(JsRunnerApp* app, LocalStorage& storage, const cJSON* data) {
    std::map<std::string, std::string> pairs;
    size_t charge = 0;
    for (const cJSON* item = data->child; item; item = item->next) {
        if (!cJSON_IsString(item) || !item->string) continue;
        const auto [entry, added] = pairs.insert_or_assign(item->string, item->valuestring);
        if (added) charge += charge_of(entry->first, entry->second);
    }
    if (!app->budget.charge(charge)) return false;
    for (const auto& [key, value] : storage.dict) app->budget.refund(charge_of(key, value));
    storage.dict = std::move(pairs);
    storage.loaded = Loaded::Yes;
    return true;
}

/// False when the budget refused what the file holds.
bool load(JsRunnerApp* app, LocalStorage& storage) {
    if (storage.loaded == Loaded::Yes) return true;
    const char* path = storage.filename.c_str();
    const daxo::Record<Storage> fs{RECORD_STORAGE};
    FileInfo info{};
    const FS_Error stat = storage_common_stat(fs, path, &info);
    const bool exists = stat != FSE_NOT_EXIST;
    storage.loaded = Loaded::No;
    // Only a missing, empty or invalid file is replaced; one that is there and cannot be read may
    // hold the app's data.
    if (exists && (stat != FSE_OK || file_info_is_dir(&info))) {
        DAXO_LOG_W(kTag, "Failed to open file: \"%s\".", path);
        storage.loaded = Loaded::Unreadable;
        return true;
    }
    const JsonFileContent content = json_file_read(fs, path);
    switch (content.status) {
    case JsonFileStatus::Ok: {
        const cJSON* version = cJSON_GetObjectItem(content.root, "format_version");
        const cJSON* data = cJSON_GetObjectItem(content.root, "data");
        if (cJSON_IsObject(content.root) && cJSON_IsNumber(version) &&
            static_cast<int>(version->valuedouble) == kFormatVersion && cJSON_IsObject(data)) {
            return use_document(app, storage, data);
        }
        DAXO_LOG_W(kTag, "Wrong version (\"%s\").", path);
        break;
    }
    case JsonFileStatus::CannotOpen:
        DAXO_LOG_W(kTag, "Failed to open file: \"%s\".", path);
        if (exists) {
            storage.loaded = Loaded::Unreadable;
            return true;
        }
        break;
    case JsonFileStatus::TransferFailed:
        DAXO_LOG_W(kTag, "Failed to read file: \"%s\".", path);
        storage.loaded = Loaded::Unreadable;
        return true;
    case JsonFileStatus::Empty: break;
    case JsonFileStatus::Invalid: DAXO_LOG_W(kTag, "Wrong version (\"%s\").", path); break;
    }
    save(storage);
    return true;
}

/// The store of `this`, loaded; null with an exception thrown.
LocalStorage* loaded_store(JSContext* context, JSValueConst this_value, bool read_file = true) {
    auto* storage = static_cast<LocalStorage*>(js_this_data(context, this_value, class_id));
    if (!storage) return nullptr;
    if (read_file && !load(js_runner_current_app(), *storage)) {
        js_throw_budget_exceeded(context);
        return nullptr;
    }
    return storage;
}

JSValue commit(JSContext* context, const LocalStorage& storage) {
    if (storage.loaded != Loaded::Unreadable && save(storage)) return JS_UNDEFINED;
    return js_throw_error(context, "Local storage database cannot be saved");
}

bool to_string(JSContext* context, JSValueConst value, std::string* out) {
    const JsCString text{context, value};
    if (!text) return false;
    out->assign(text.view());
    return true;
}

JSValue get_length(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    return JS_NewUint32(context, static_cast<uint32_t>(storage->dict.size()));
}

JSValue key(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    int index;
    if (!js_value_to_integer(context, argv[0], &index) || index < 0 ||
        static_cast<size_t>(index) >= storage->dict.size()) {
        return JS_NULL;
    }
    const std::string& name = std::next(storage->dict.begin(), index)->first;
    return JS_NewStringLen(context, name.data(), name.size());
}

JSValue get_item(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    std::string name;
    if (!to_string(context, argv[0], &name)) return JS_EXCEPTION;
    const auto found = storage->dict.find(name);
    if (found == storage->dict.end()) return JS_NULL;
    return JS_NewStringLen(context, found->second.data(), found->second.size());
}

JSValue set_item(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    if (argc < 2) return js_throw_type_error(context, "At least 2 arguments required");
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    std::string name;
    std::string value;
    if (!to_string(context, argv[0], &name) || !to_string(context, argv[1], &value)) {
        return JS_EXCEPTION;
    }
    JsBudget& budget = js_runner_current_app()->budget;
    if (!budget.charge(charge_of(name, value))) return js_throw_budget_exceeded(context);
    const auto found = storage->dict.find(name);
    if (found != storage->dict.end()) {
        budget.refund(charge_of(found->first, found->second));
        found->second = std::move(value);
    } else {
        storage->dict.emplace(std::move(name), std::move(value));
    }
    return commit(context, *storage);
}

JSValue remove_item(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    std::string name;
    if (!to_string(context, argv[0], &name)) return JS_EXCEPTION;
    const auto found = storage->dict.find(name);
    if (found != storage->dict.end()) {
        js_runner_current_app()->budget.refund(charge_of(found->first, found->second));
        storage->dict.erase(found);
    }
    return commit(context, *storage);
}

JSValue clear(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    // Clearing needs nothing of the old file, so it is not read.
    LocalStorage* storage = loaded_store(context, this_value, false);
    if (!storage) return JS_EXCEPTION;
    JsBudget& budget = js_runner_current_app()->budget;
    for (const auto& [name, value] : storage->dict) budget.refund(charge_of(name, value));
    storage->dict.clear();
    if (save(*storage)) return JS_UNDEFINED;
    return js_throw_error(context, "Local storage database cannot be saved");
}

}  // namespace

void js_setup_local_storage(JsRunnerApp* app) {
    JSContext* context = app->context;
    daxo_check(js_runner_current_app() == app);
    JS_NewClassID(&class_id);
    const JSClassDef definition{.class_name = "Storage", .finalizer = finalize};
    JS_NewClass(app->runtime, class_id, &definition);

    const JSValue object = JS_NewObjectClass(context, static_cast<int>(class_id));
    auto* storage = new LocalStorage{daxo::String{
        daxo_string_alloc_printf("%s/%s.localstorage.json", kFolder, js_runner_app_get_id(app))}};
    JS_SetOpaque(object, storage);
    js_set_property_getset(context, object, "length", get_length, nullptr);
    js_set_method(context, object, "key", key, 1);
    js_set_method(context, object, "getItem", get_item, 1);
    js_set_method(context, object, "setItem", set_item, 2);
    js_set_method(context, object, "removeItem", remove_item, 1);
    js_set_method(context, object, "clear", clear, 0);
    const JsValue global{context, JS_GetGlobalObject(context)};
    js_set_property(context, global, "localStorage", object);
}
