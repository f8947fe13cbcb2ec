// localStorage: string pairs of one app id, kept in one JSON file and rewritten on every change.
#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/storage_utils/whole_file.h"
#include "lib/toolbox/json_file.h"

namespace {

constexpr char kTag[] = "JsLocalStorage";
constexpr char kFolder[] = "/ext/apps_data/jsrunner";
constexpr int kFormatVersion = 1;

/// A pair's node and strings besides their texts, charged to the app's budget.
constexpr size_t kPairOverhead = 96;

/// The store is bounded by the app's budget, not by the JSON helpers' limit for settings.
constexpr size_t kMaxFileSize = JsBudget::kLimit;
// The format's version and an object of texts; one level more lets a value of the wrong kind cost
// only that value, not the file.
constexpr size_t kFileDepth = 3;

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

/// A charge held for the length of a scope, when the budget grants it.
class TransientCharge {
public:
    TransientCharge(JsBudget& budget, size_t bytes)
        : budget_(budget), bytes_(budget.charge(bytes) ? bytes : 0), granted_(bytes_ == bytes) {}
    ~TransientCharge() { budget_.refund(bytes_); }
    TransientCharge(const TransientCharge&) = delete;
    TransientCharge& operator=(const TransientCharge&) = delete;

    explicit operator bool() const { return granted_; }
    void refund(size_t bytes) {
        budget_.refund(bytes);
        bytes_ -= bytes;
    }

private:
    JsBudget& budget_;
    size_t bytes_;
    bool granted_;
};

/// Appends `text` as a JSON string, escaped as the JSON library's printer does; with `out` null,
/// only counts.
size_t put_string(const std::string& text, std::string* out) {
    constexpr char kHex[] = "0123456789abcdef";
    size_t size = 2;
    if (out) out->push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped = 0;
        switch (byte) {
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        case '\b': escaped = 'b'; break;
        case '\f': escaped = 'f'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\t': escaped = 't'; break;
        default: break;
        }
        if (escaped) {
            size += 2;
            if (out) *out += {'\\', escaped};
        } else if (byte < 0x20) {
            size += 6;
            if (out) *out += {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
        } else {
            size += 1;
            if (out) out->push_back(c);
        }
    }
    if (out) out->push_back('"');
    return size;
}

/// The document as the JSON library's formatted printer writes it, without building it: the text
/// is the one copy of the pairs that a save makes. With `out` null, only counts.
size_t print_document(const LocalStorage& storage, std::string* out) {
    const auto put = [&](std::string_view text) {
        if (out) out->append(text);
        return text.size();
    };
    size_t size = put("{\n\t\"format_version\":\t1,\n\t\"data\":\t{\n");
    for (auto pair = storage.dict.begin(); pair != storage.dict.end(); ++pair) {
        size += put("\t\t");
        size += put_string(pair->first, out);
        size += put(":\t");
        size += put_string(pair->second, out);
        size += put(std::next(pair) == storage.dict.end() ? "\n" : ",\n");
    }
    size += put("\t}\n}");
    return size;
}

enum class Saved : uint8_t {
    Yes,
    No,
    OverBudget,  ///< The text would not fit the app's budget; nothing was written.
};

Saved save(const LocalStorage& storage) {
    const daxo::Record<Storage> fs{RECORD_STORAGE};
    if (!storage_simply_mkpath(fs, kFolder)) {
        DAXO_LOG_E(kTag, "Failed to make path: \"%s\".", kFolder);
        return Saved::No;
    }
    const size_t size = print_document(storage, nullptr);
    const TransientCharge charge{js_runner_current_app()->budget, size};
    if (!charge) return Saved::OverBudget;
    std::string text;
    text.reserve(size);
    print_document(storage, &text);
    switch (whole_file_write(fs, storage.filename.c_str(), text)) {
    case WholeFileStatus::Ok: return Saved::Yes;
    case WholeFileStatus::CannotOpen:
        DAXO_LOG_E(kTag, "Failed to open file for writing: \"%s\".", storage.filename.c_str());
        return Saved::No;
    default:
        DAXO_LOG_E(kTag, "Failed to write file: \"%s\".", storage.filename.c_str());
        return Saved::No;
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
    // The text and its document are held together, then the document and the pairs.
    const size_t size =
        exists ? static_cast<size_t>(std::min<uint64_t>(info.size, kMaxFileSize)) : 0;
    TransientCharge charge{app->budget, 2 * size};
    if (!charge) return false;
    const JsonFileContent content =
        json_file_read(fs, path, kFileDepth, FSAM_READ, FSOM_OPEN_EXISTING, kMaxFileSize);
    charge.refund(size);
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

/// Saves a change, unless the file could not be read. OverBudget asks the caller to undo it.
Saved commit(const LocalStorage& storage) {
    return storage.loaded == Loaded::Unreadable ? Saved::No : save(storage);
}

JSValue result_of(JSContext* context, Saved saved) {
    switch (saved) {
    case Saved::Yes: return JS_UNDEFINED;
    case Saved::OverBudget: return js_throw_budget_exceeded(context);
    case Saved::No: break;
    }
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
    const auto [entry, added] = storage->dict.try_emplace(std::move(name));
    // The old value stays charged while it lives, until the save decides.
    std::string previous = std::exchange(entry->second, std::move(value));
    const Saved saved = commit(*storage);
    if (saved == Saved::OverBudget) {
        budget.refund(charge_of(entry->first, entry->second));
        if (added) {
            storage->dict.erase(entry);
        } else {
            entry->second = std::move(previous);
        }
    } else if (!added) {
        budget.refund(charge_of(entry->first, previous));
    }
    return result_of(context, saved);
}

JSValue remove_item(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    LocalStorage* storage = loaded_store(context, this_value);
    if (!storage) return JS_EXCEPTION;
    std::string name;
    if (!to_string(context, argv[0], &name)) return JS_EXCEPTION;
    auto removed = storage->dict.extract(name);
    const Saved saved = commit(*storage);
    if (saved == Saved::OverBudget) {
        if (removed) storage->dict.insert(std::move(removed));
    } else if (removed) {
        js_runner_current_app()->budget.refund(charge_of(removed.key(), removed.mapped()));
    }
    return result_of(context, saved);
}

JSValue clear(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    // Clearing needs nothing of the old file, so it is not read.
    LocalStorage* storage = loaded_store(context, this_value, false);
    if (!storage) return JS_EXCEPTION;
    std::map<std::string, std::string> removed = std::exchange(storage->dict, {});
    const Saved saved = save(*storage);
    if (saved == Saved::OverBudget) {
        storage->dict = std::move(removed);
    } else {
        JsBudget& budget = js_runner_current_app()->budget;
        for (const auto& [name, value] : removed) budget.refund(charge_of(name, value));
    }
    return result_of(context, saved);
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
