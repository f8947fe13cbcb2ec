#include "lib/toolbox/json_config.h"

#include <optional>
#include <string>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/json_file.h"

namespace {

// A configuration holds numbers, texts and truth values at its top level only; one level more lets
// a member of the wrong kind cost only that member, not the file.
constexpr size_t kConfigDepth = 2;

}  // namespace

struct JsonConfig {
    JsonConfigStatus open(const char* path) {
        daxo_check(!path_);
        path_ = path;

        const daxo::Record<Storage> storage{RECORD_STORAGE};
        auto [status, root] =
            json_file_read(storage, path, kConfigDepth, FSAM_READ_WRITE, FSOM_OPEN_ALWAYS);
        if (status == JsonFileStatus::CannotOpen || status == JsonFileStatus::TransferFailed) {
            return JsonConfigStatusError;
        }
        write_pending_ = !cJSON_IsObject(root);
        root_ = write_pending_ ? JsonDocument{cJSON_CreateObject()} : std::move(root);
        return write_pending_ ? JsonConfigStatusMissing : JsonConfigStatusOk;
    }

    JsonConfigStatus write_back() const {
        if (!write_pending_) return JsonConfigStatusOk;
        const daxo::Record<Storage> storage{RECORD_STORAGE};
        const JsonFileStatus status = json_file_write(storage, path_->c_str(), root_);
        return status == JsonFileStatus::Ok ? JsonConfigStatusOk : JsonConfigStatusError;
    }

    const cJSON* find(const char* key) const {
        daxo_check(root_ && key);
        return cJSON_GetObjectItem(root_, key);
    }

    /// Takes ownership of `item`.
    JsonConfigStatus put(const char* key, cJSON* item) {
        daxo_check(root_ && key && item);
        cJSON_DeleteItemFromObject(root_, key);
        cJSON_AddItemToObject(root_, key, item);
        write_pending_ = true;
        return JsonConfigStatusOk;
    }

private:
    std::optional<std::string> path_;
    JsonDocument root_;
    bool write_pending_ = false;
};

namespace {

JsonConfig& checked(JsonConfig* inst) {
    daxo_check(inst);
    return *inst;
}

template <typename Value>
JsonConfigStatus write_single(const char* file_path, const char* key, Value val,
                              JsonConfigStatus (*write)(JsonConfig*, const char*, Value)) {
    JsonConfig config;
    if (json_config_open(&config, file_path) == JsonConfigStatusError) return JsonConfigStatusError;
    write(&config, key, val);
    return config.write_back();
}

}  // namespace

JsonConfig* json_config_alloc() {
    return new JsonConfig;
}

JsonConfigStatus json_config_open(JsonConfig* inst, const char* file_path) {
    daxo_check(file_path);
    return checked(inst).open(file_path);
}

JsonConfigStatus json_config_free(JsonConfig* inst) {
    const JsonConfigStatus status = checked(inst).write_back();
    delete inst;
    return status;
}

JsonConfigStatus json_config_write_int(JsonConfig* inst, const char* key, int val) {
    return checked(inst).put(key, cJSON_CreateNumber(val));
}

JsonConfigStatus json_config_write_number(JsonConfig* inst, const char* key, float val) {
    return checked(inst).put(key, cJSON_CreateNumber(static_cast<double>(val)));
}

JsonConfigStatus json_config_write_bool(JsonConfig* inst, const char* key, bool val) {
    return checked(inst).put(key, cJSON_CreateBool(val));
}

JsonConfigStatus json_config_write_str(JsonConfig* inst, const char* key, const char* val) {
    return checked(inst).put(key, cJSON_CreateString(val));
}

JsonConfigStatus json_config_read_int(JsonConfig* inst, const char* key, int* val,
                                      const int* val_default) {
    daxo_check(val);
    if (const cJSON* item = checked(inst).find(key); cJSON_IsNumber(item)) {
        *val = item->valueint;
        return JsonConfigStatusOk;
    }
    if (val_default) {
        json_config_write_int(inst, key, *val_default);
        *val = *val_default;
    }
    return JsonConfigStatusMissing;
}

JsonConfigStatus json_config_read_number(JsonConfig* inst, const char* key, float* val,
                                         const float* val_default) {
    daxo_check(val);
    if (const cJSON* item = checked(inst).find(key); cJSON_IsNumber(item)) {
        *val = static_cast<float>(item->valuedouble);
        return JsonConfigStatusOk;
    }
    if (val_default) {
        json_config_write_number(inst, key, *val_default);
        *val = *val_default;
    }
    return JsonConfigStatusMissing;
}

JsonConfigStatus json_config_read_str(JsonConfig* inst, const char* key, DaxoString* val,
                                      const char* val_default) {
    daxo_check(val);
    if (const char* text = cJSON_GetStringValue(checked(inst).find(key))) {
        daxo_string_set_str(val, text);
        return JsonConfigStatusOk;
    }
    if (val_default) {
        json_config_write_str(inst, key, val_default);
        daxo_string_set_str(val, val_default);
    }
    return JsonConfigStatusMissing;
}

JsonConfigStatus json_config_read_single_number(const char* file_path, const char* key, float* val,
                                                const float* val_default) {
    daxo_check(val);
    JsonConfig config;
    if (json_config_open(&config, file_path) == JsonConfigStatusError) {
        if (val_default) *val = *val_default;
        return JsonConfigStatusError;
    }
    const JsonConfigStatus status = json_config_read_number(&config, key, val, val_default);
    config.write_back();
    return status;
}

JsonConfigStatus json_config_write_single_int(const char* file_path, const char* key, int val) {
    return write_single(file_path, key, val, json_config_write_int);
}

JsonConfigStatus json_config_write_single_number(const char* file_path, const char* key,
                                                 float val) {
    return write_single(file_path, key, val, json_config_write_number);
}

JsonConfigStatus json_config_write_single_str(const char* file_path, const char* key,
                                              const char* val) {
    return write_single(file_path, key, val, json_config_write_str);
}
