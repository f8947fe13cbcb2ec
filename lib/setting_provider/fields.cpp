#include "lib/setting_provider/fields.h"

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/value_index.h"

namespace setting::detail {
namespace {

enum class Loaded {
    Ok,
    Repaired,  ///< An inner setting took its default.
    Refused,
};

/// One setting and the JSON object that holds it. Each type derives from it and adds four
/// operations on the field itself: validate, save, load and reset (where the field may be null).
template <typename Interface>
struct Member {
    const SettingProviderSetting& setting;
    const Interface& rule;
    cJSON* object;

    const char* name() const { return setting.name ? setting.name : "<anonymous>"; }

    cJSON* item() const { return cJSON_GetObjectItem(object, setting.name); }

    bool accepts(auto value) const {
        return !rule.is_valid_callback || rule.is_valid_callback(&setting, value);
    }

    /// Takes ownership of `value`, and returns it. It keeps the place of an old one of its kind.
    cJSON* put(cJSON* value) const {
        daxo_check(value);
        const cJSON* old = item();
        if (old && (old->type == value->type || (cJSON_IsBool(old) && cJSON_IsBool(value)))) {
            cJSON_ReplaceItemInObject(object, setting.name, value);
        } else {
            cJSON_DeleteItemFromObject(object, setting.name);
            cJSON_AddItemToObject(object, setting.name, value);
        }
        return value;
    }

    Loaded absent(const char* type) const {
        DAXO_LOG_W(kTag, "Failed to load \"%s\" as %s.", name(), type);
        return Loaded::Refused;
    }

    /// The object that holds the members of a struct or a union, if the document has it.
    cJSON* find_inner() const {
        cJSON* inner = setting.name ? item() : object;
        return cJSON_IsObject(inner) ? inner : nullptr;
    }

    /// The same, made anew.
    cJSON* make_inner() const { return setting.name ? put(cJSON_CreateObject()) : object; }
};

template <typename Value>
Value read(const void* field) {
    Value value;
    memcpy(&value, field, sizeof(value));
    return value;
}

void store(void* field, const void* value, size_t size) {
    if (field) memcpy(field, value, size);
}

template <typename Interface>
struct Typed;

template <>
struct Typed<SettingProviderBoolInterface> : Member<SettingProviderBoolInterface> {
    bool validate(const void*) const { return true; }

    bool save(const void* field) const {
        put(cJSON_CreateBool(read<bool>(field)));
        return true;
    }

    Loaded load(void* field) const {
        if (!cJSON_IsBool(item())) return absent("bool");
        const bool value = cJSON_IsTrue(item());
        store(field, &value, sizeof(value));
        return Loaded::Ok;
    }

    void reset(void* field) const {
        const bool value =
            rule.default_value_callback ? rule.default_value_callback() : rule.default_value;
        DAXO_LOG_T(kTag, "Loading default for \"%s\" bool: \"%s\"...", name(),
                   value ? "true" : "false");
        save(&value);
        store(field, &value, sizeof(value));
    }
};

template <>
struct Typed<SettingProviderIntInterface> : Member<SettingProviderIntInterface> {
    bool validate(const void* field) const { return accepts(read<int>(field)); }

    bool save(const void* field) const {
        const int value = read<int>(field);
        if (!accepts(value)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" int save attempt with value: \"%d\".", name(), value);
            return false;
        }
        put(cJSON_CreateNumber(value));
        return true;
    }

    Loaded load(void* field) const {
        if (!cJSON_IsNumber(item())) return absent("int");
        const int value = item()->valueint;
        if (!accepts(value)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" int value: \"%d\".", name(), value);
            return Loaded::Refused;
        }
        store(field, &value, sizeof(value));
        return Loaded::Ok;
    }

    void reset(void* field) const {
        DAXO_LOG_T(kTag, "Loading default for \"%s\" int: \"%d\"...", name(), rule.default_value);
        daxo_check(save(&rule.default_value));
        store(field, &rule.default_value, sizeof(int));
    }
};

template <>
struct Typed<SettingProviderFloatInterface> : Member<SettingProviderFloatInterface> {
    bool validate(const void* field) const { return accepts(read<float>(field)); }

    bool save(const void* field) const {
        const float value = read<float>(field);
        if (!accepts(value)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" float save attempt with value: \"%.2f\".", name(),
                       double{value});
            return false;
        }
        put(cJSON_CreateNumber(double{value}));
        return true;
    }

    Loaded load(void* field) const {
        if (!cJSON_IsNumber(item())) return absent("float");
        const auto value = static_cast<float>(item()->valuedouble);
        if (!accepts(value)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" float value: \"%.2f\".", name(), double{value});
            return Loaded::Refused;
        }
        store(field, &value, sizeof(value));
        return Loaded::Ok;
    }

    void reset(void* field) const {
        DAXO_LOG_T(kTag, "Loading default for \"%s\" float: \"%.2f\"...", name(),
                   double{rule.default_value});
        daxo_check(save(&rule.default_value));
        store(field, &rule.default_value, sizeof(float));
    }
};

/// Strings hold passphrases and tokens, so a refused one is reported by its key alone.
template <>
struct Typed<SettingProviderStringInterface> : Member<SettingProviderStringInterface> {
    bool validate(const void* field) const {
        const auto* text = static_cast<const char*>(field);
        return strnlen(text, rule.max_size) < rule.max_size && accepts(text);
    }

    bool save(const void* field) const {
        if (!validate(field)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" string save attempt.", name());
            return false;
        }
        put(cJSON_CreateString(static_cast<const char*>(field)));
        return true;
    }

    Loaded load(void* field) const {
        const char* text = cJSON_GetStringValue(item());
        if (!text) return absent("string");
        if (!validate(text)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" string value.", name());
            return Loaded::Refused;
        }
        store(field, text, strlen(text) + 1);
        return Loaded::Ok;
    }

    void reset(void* field) const {
        daxo_check(rule.default_value && save(rule.default_value));
        DAXO_LOG_T(kTag, "Loading default for \"%s\" string: \"%s\"...", name(),
                   rule.default_value);
        store(field, rule.default_value, strlen(rule.default_value) + 1);
    }
};

template <>
struct Typed<SettingProviderEnumInterface> : Member<SettingProviderEnumInterface> {
    static_assert(std::endian::native == std::endian::little, "a field is the low bytes of a word");

    std::span<const char* const> names() const {
        daxo_check(rule.string_map && rule.string_map_length > 0);
        return {rule.string_map, static_cast<size_t>(rule.string_map_length)};
    }

    size_t size() const {
        daxo_check(rule.type_size >= 1 && rule.type_size <= sizeof(uint32_t));
        return rule.type_size;
    }

    uint32_t value_of(const void* field) const {
        uint32_t value = 0;
        memcpy(&value, field, size());
        return value;
    }

    bool validate(const void* field) const { return value_of(field) < names().size(); }

    bool save(const void* field) const {
        if (!validate(field)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" enum save attempt with value: \"%d\".", name(),
                       static_cast<int>(value_of(field)));
            return false;
        }
        put(cJSON_CreateString(names()[value_of(field)]));
        return true;
    }

    Loaded load(void* field) const {
        const char* text = cJSON_GetStringValue(item());
        if (!text) return absent("enum");
        const auto value =
            static_cast<uint32_t>(value_index_string(text, names().data(), names().size()));
        if (value == names().size()) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" enum value: \"%s\".", name(), text);
            return Loaded::Refused;
        }
        store(field, &value, size());
        return Loaded::Ok;
    }

    void reset(void* field) const {
        daxo_check(rule.default_value < names().size() && save(&rule.default_value));
        DAXO_LOG_T(kTag, "Loading default for \"%s\" enum: \"%s\"...", name(),
                   names()[rule.default_value]);
        store(field, &rule.default_value, size());
    }
};

template <>
struct Typed<SettingProviderCustomInterface> : Member<SettingProviderCustomInterface> {
    bool validate(const void* field) const { return accepts(field); }

    bool save(const void* field) const {
        daxo_check(rule.serialize_callback);
        const daxo::String text;
        if (!rule.serialize_callback(&setting, field, text)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" custom value save attempt.", name());
            return false;
        }
        put(cJSON_CreateString(text.c_str()));
        return true;
    }

    Loaded load(void* field) const {
        daxo_check(rule.deserialize_callback);
        const char* text = cJSON_GetStringValue(item());
        if (!text) return absent("custom");
        if (rule.deserialize_callback(&setting, text, field)) return Loaded::Ok;
        DAXO_LOG_W(kTag, "Invalid \"%s\" custom value.", name());
        return Loaded::Refused;
    }

    void reset(void* field) const {
        daxo_check(!rule.default_value != !rule.default_value_callback,
                   "Exactly one of `default_value` or `default_value_callback` must be non-NULL in "
                   "`SettingProviderCustomInterface`.");
        daxo_check(rule.default_value_size > 0);
        std::vector<std::byte> value(rule.default_value_size);
        if (rule.default_value) {
            memcpy(value.data(), rule.default_value, value.size());
        } else {
            rule.default_value_callback(value.data());
        }
        daxo_check(save(value.data()));
        DAXO_LOG_T(kTag, "Loading default for \"%s\" custom: \"%s\"...", name(),
                   cJSON_GetStringValue(item()));
        store(field, value.data(), value.size());
    }
};

template <>
struct Typed<SettingProviderRawInterface> : Member<SettingProviderRawInterface> {
    bool validate(const void* field) const { return accepts(field); }

    bool save(const void* field) const {
        daxo_check(rule.serialize_callback);
        JsonDocument value{cJSON_CreateObject()};
        if (!rule.serialize_callback(&setting, field, value)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" raw value save attempt.", name());
            return false;
        }
        put(value.release());
        return true;
    }

    Loaded load(void* field) const {
        daxo_check(rule.deserialize_callback);
        if (!item()) return absent("raw");
        if (rule.deserialize_callback(&setting, item(), field)) return Loaded::Ok;
        DAXO_LOG_W(kTag, "Invalid \"%s\" raw value.", name());
        return Loaded::Refused;
    }

    void reset(void* field) const {
        DAXO_LOG_T(kTag, "Loading default for \"%s\" raw...", name());
        daxo_check(rule.default_value && rule.default_value_size > 0 && save(rule.default_value));
        store(field, rule.default_value, rule.default_value_size);
    }
};

template <>
struct Typed<SettingProviderStructInterface> : Member<SettingProviderStructInterface> {
    std::span<const SettingProviderSetting> settings() const {
        daxo_check(rule.inner_settings || rule.inner_settings_count == 0);
        return {rule.inner_settings, rule.inner_settings_count};
    }

    bool validate(const void* field) const {
        for (const auto& inner : settings()) {
            if (!detail::validate(inner, field)) return false;
        }
        return accepts(field);
    }

    bool save(const void* field) const {
        if (!accepts(field)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" struct save attempt.", name());
            return false;
        }
        cJSON* members = make_inner();
        for (const auto& inner : settings()) {
            if (!detail::save(members, inner, field)) return false;
        }
        return true;
    }

    Loaded load(void* field) const {
        cJSON* members = find_inner();
        if (!members) return absent("struct");
        bool is_repaired = false;
        for (const auto& inner : settings()) is_repaired |= load_and_repair(members, inner, field);
        if (!accepts(field)) {
            DAXO_LOG_W(kTag, "Invalid \"%s\" struct value.", name());
            return Loaded::Refused;
        }
        return is_repaired ? Loaded::Repaired : Loaded::Ok;
    }

    void reset(void* field) const {
        DAXO_LOG_T(kTag, "Loading default for \"%s\" struct...", name());
        cJSON* members = make_inner();
        for (const auto& inner : settings()) detail::reset(members, inner, field);
    }
};

template <>
struct Typed<SettingProviderUnionInterface> : Member<SettingProviderUnionInterface> {
    Typed<SettingProviderEnumInterface> tag_in(cJSON* members) const {
        daxo_check(rule.inner_settings && rule.tag_setting && rule.tag_setting->name);
        const auto* tag = std::get_if<SettingProviderEnumInterface>(&rule.tag_setting->interface);
        daxo_check(tag);
        return {{*rule.tag_setting, *tag, members}};
    }

    /// The tag in `field` has been found valid.
    const SettingProviderSetting& alternative(const void* field) const {
        const auto* tag_field =
            static_cast<const std::byte*>(field) + rule.tag_setting->field_offset;
        return rule.inner_settings[tag_in(nullptr).value_of(tag_field)];
    }

    /// Comes after the alternative's own fields, which may overlay the tag.
    void store_tag(void* field, uint32_t tag) const {
        if (!field) return;
        store(static_cast<std::byte*>(field) + rule.tag_setting->field_offset, &tag,
              tag_in(nullptr).size());
    }

    bool validate(const void* field) const {
        return detail::validate(tag_in(nullptr).setting, field) &&
               detail::validate(alternative(field), field);
    }

    bool save(const void* field) const {
        cJSON* members = make_inner();
        return detail::save(members, tag_in(members).setting, field) &&
               detail::save(members, alternative(field), field);
    }

    Loaded load(void* field) const {
        cJSON* members = find_inner();
        if (!members) return absent("union");
        uint32_t tag = 0;
        if (tag_in(members).load(&tag) != Loaded::Ok) return Loaded::Refused;
        const bool is_repaired = load_and_repair(members, rule.inner_settings[tag], field);
        store_tag(field, tag);
        return is_repaired ? Loaded::Repaired : Loaded::Ok;
    }

    void reset(void* field) const {
        DAXO_LOG_T(kTag, "Loading default for \"%s\" union...", name());
        cJSON* members = make_inner();
        uint32_t tag = 0;
        tag_in(members).reset(&tag);
        detail::reset(members, rule.inner_settings[tag], field);
        store_tag(field, tag);
    }
};

/// Calls `operation` with the `Typed` of the setting's type.
auto dispatch(cJSON* object, const SettingProviderSetting& setting, auto operation) {
    daxo_check(setting.name || setting.type() == SettingProviderSettingTypeStruct ||
               setting.type() == SettingProviderSettingTypeUnion);
    return std::visit(
        [&]<typename Interface>(const Interface& rule) {
            return operation(Typed<Interface>{{setting, rule, object}});
        },
        setting.interface);
}

}  // namespace

bool validate(const SettingProviderSetting& setting, const void* base) {
    const void* field = static_cast<const std::byte*>(base) + setting.field_offset;
    return dispatch(nullptr, setting, [field](const auto& typed) { return typed.validate(field); });
}

bool save(cJSON* object, const SettingProviderSetting& setting, const void* base) {
    const void* field = static_cast<const std::byte*>(base) + setting.field_offset;
    return dispatch(object, setting, [field](const auto& typed) { return typed.save(field); });
}

bool load_and_repair(cJSON* object, const SettingProviderSetting& setting, void* base) {
    void* field = static_cast<std::byte*>(base) + setting.field_offset;
    const Loaded result =
        dispatch(object, setting, [field](const auto& typed) { return typed.load(field); });
    if (result == Loaded::Refused) reset(object, setting, base);
    return result != Loaded::Ok;
}

void reset(cJSON* object, const SettingProviderSetting& setting, void* base) {
    void* field = base ? static_cast<std::byte*>(base) + setting.field_offset : nullptr;
    dispatch(object, setting, [field](const auto& typed) { typed.reset(field); });
}

}  // namespace setting::detail
