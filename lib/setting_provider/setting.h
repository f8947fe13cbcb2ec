/// How a settings structure is described: one `SettingProviderSetting` per field.
///
/// Fixed tables are best written with the builders of table.h; these types are for tables that are
/// put together at run time, and for code that walks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

struct cJSON;
struct DaxoString;
struct SettingProviderSetting;

/// Judges a value. Null accepts everything. A default has to pass, or the system stops.
template <typename Value>
using SettingProviderValidator = bool (*)(const SettingProviderSetting* setting, Value value);

/// A `bool`, stored as true or false.
struct SettingProviderBoolInterface {
    bool (*default_value_callback)();  ///< Takes the place of `default_value` when given.
    bool default_value;
};

/// A 32-bit integer, stored as a number.
struct SettingProviderIntInterface {
    SettingProviderValidator<int> is_valid_callback;
    int default_value;
};

/// A `float`, stored as a number.
struct SettingProviderFloatInterface {
    SettingProviderValidator<float> is_valid_callback;
    float default_value;
};

/// An array of `char`, stored as a string. Its content is never logged.
struct SettingProviderStringInterface {
    SettingProviderValidator<const char*> is_valid_callback;
    const char* default_value;
    size_t max_size;  ///< The size of the field, terminator included.
};

/// Any plain data, stored as a string that the owner makes and reads. On load and save those two
/// callbacks are the judges; `is_valid_callback` serves `setting_provider_validate`.
struct SettingProviderCustomInterface {
    SettingProviderValidator<const void*> is_valid_callback;
    bool (*serialize_callback)(const SettingProviderSetting* setting, const void* value,
                               DaxoString* text);
    bool (*deserialize_callback)(const SettingProviderSetting* setting, const char* text,
                                 void* value);
    void (*default_value_callback)(void* value);  ///< Give either this or `default_value`.
    const void* default_value;
    size_t default_value_size;
};

/// An enumeration that counts from 0, stored as the value's name.
struct SettingProviderEnumInterface {
    const char* const* string_map;  ///< Compared exactly, letter case included.
    int string_map_length;
    size_t type_size;  ///< The size of the field, 1 to 4.
    uint32_t default_value;
};

/// A structure in which a tag says which alternative is in use. Only that one is stored.
struct SettingProviderUnionInterface {
    const SettingProviderSetting* tag_setting;     ///< An Enum.
    const SettingProviderSetting* inner_settings;  ///< One for each value of the tag.
};

/// A structure, stored as an object of its settings.
struct SettingProviderStructInterface {
    /// Judges the whole; when it refuses a loaded structure, every field gets its default.
    SettingProviderValidator<const void*> is_valid_callback;
    const SettingProviderSetting* inner_settings;
    size_t inner_settings_count;
};

/// Like Custom, but stored as an object that the owner fills and reads.
struct SettingProviderRawInterface {
    SettingProviderValidator<const void*> is_valid_callback;
    bool (*serialize_callback)(const SettingProviderSetting* setting, const void* value,
                               cJSON* object);
    /// `item` is whatever the file holds under the key, of any JSON kind.
    bool (*deserialize_callback)(const SettingProviderSetting* setting, const cJSON* item,
                                 void* value);
    const void* default_value;
    size_t default_value_size;
};

enum SettingProviderSettingType : uint8_t {
    SettingProviderSettingTypeBool,
    SettingProviderSettingTypeInt,
    SettingProviderSettingTypeFloat,
    SettingProviderSettingTypeString,
    SettingProviderSettingTypeCustom,
    SettingProviderSettingTypeEnum,
    SettingProviderSettingTypeUnion,
    SettingProviderSettingTypeStruct,
    SettingProviderSettingTypeRaw,
    SettingProviderSettingTypesCount,
};

/// In the order of `SettingProviderSettingType`.
using SettingProviderInterface = std::variant<
    SettingProviderBoolInterface, SettingProviderIntInterface, SettingProviderFloatInterface,
    SettingProviderStringInterface, SettingProviderCustomInterface, SettingProviderEnumInterface,
    SettingProviderUnionInterface, SettingProviderStructInterface, SettingProviderRawInterface>;
static_assert(std::variant_size_v<SettingProviderInterface> == SettingProviderSettingTypesCount);

struct SettingProviderSetting {
    /// The JSON key, found without regard to letter case. Null only for a Struct or a Union, whose
    /// members then stand in the enclosing object.
    const char* name;
    SettingProviderInterface interface;
    const void* context;  ///< The owner's, for its callbacks.
    size_t field_offset;  ///< From the start of the enclosing structure.

    constexpr SettingProviderSettingType type() const {
        return static_cast<SettingProviderSettingType>(interface.index());
    }
};
