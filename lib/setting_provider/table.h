/// Builders for constant tables of settings. Each takes the key and the member that holds the
/// value; offset and size follow from the member, and a field of the wrong type does not compile.
/// The tables, names and defaults that they refer to must be constants themselves.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "lib/setting_provider/setting.h"

namespace setting {

using Table = std::span<const SettingProviderSetting>;

namespace detail {

/// `offsetof` for a pointer to a member: the byte of an overlay that has the member's address.
template <typename Owner, typename Field>
consteval size_t offset_of(Field Owner::*member) {
    union Overlay {
        constexpr Overlay() : bytes{} {}
        constexpr ~Overlay() {}
        char bytes[sizeof(Owner)];
        Owner object;
    } overlay;
    const void* field = &(overlay.object.*member);
    size_t offset = 0;
    while (field != &overlay.bytes[offset]) ++offset;
    return offset;
}

template <typename Owner, typename Field>
consteval SettingProviderSetting row(const char* key, Field Owner::*member,
                                     SettingProviderInterface interface) {
    return {key, interface, nullptr, offset_of(member)};
}

/// Never defined: a builder that reaches it does not compile.
void needs_one_alternative_per_tag_value();

template <typename Value>
Value argument_of(bool (*)(const Value&));

template <typename Codec, typename Value>
struct Erased {
    static_assert(std::is_trivially_copyable_v<Value>);

    template <typename Out>
    static bool serialize(const SettingProviderSetting*, const void* value, Out* out) {
        return Codec::serialize(*static_cast<const Value*>(value), out);
    }

    template <typename In>
    static bool deserialize(const SettingProviderSetting*, const In* in, void* value) {
        return Codec::deserialize(in, *static_cast<Value*>(value));
    }

    static void make_default(void* value) { Codec::make_default(*static_cast<Value*>(value)); }
};

}  // namespace detail

/// A validator for `integer`: both limits are allowed.
template <int Min, int Max>
bool in_range(const SettingProviderSetting*, int value) {
    return value >= Min && value <= Max;
}

/// A validator for `group` and `root`, from a function `bool (const Structure&)`.
template <auto IsValid>
bool whole(const SettingProviderSetting*, const void* value) {
    return IsValid(*static_cast<const decltype(detail::argument_of(IsValid))*>(value));
}

template <typename Owner>
consteval auto boolean(const char* key, bool Owner::*member, bool default_value) {
    return detail::row(key, member, SettingProviderBoolInterface{nullptr, default_value});
}

/// With a default that is only known at run time.
template <typename Owner>
consteval auto boolean(const char* key, bool Owner::*member, bool (*default_value)()) {
    return detail::row(key, member, SettingProviderBoolInterface{default_value, false});
}

template <typename Owner, typename Integer>
requires(std::is_integral_v<Integer> && sizeof(Integer) == sizeof(int)) consteval auto integer(
    const char* key, Integer Owner::*member, int default_value,
    SettingProviderValidator<int> is_valid = nullptr) {
    return detail::row(key, member, SettingProviderIntInterface{is_valid, default_value});
}

template <typename Owner>
consteval auto number(const char* key, float Owner::*member, float default_value,
                      SettingProviderValidator<float> is_valid = nullptr) {
    return detail::row(key, member, SettingProviderFloatInterface{is_valid, default_value});
}

/// For a `char[N]` or a `std::array<char, N>`.
template <typename Owner, typename Text>
requires std::is_aggregate_v<Text> && std::is_convertible_v<Text&, std::span<char>>
consteval auto text(const char* key, Text Owner::*member, const char* default_value,
                    SettingProviderValidator<const char*> is_valid = nullptr) {
    return detail::row(key, member,
                       SettingProviderStringInterface{is_valid, default_value, sizeof(Text)});
}

/// `names` has one text for each value, from 0 on.
template <typename Owner, typename Enum>
requires(sizeof(Enum) <=
         sizeof(uint32_t)) consteval auto enumeration(const char* key, Enum Owner::*member,
                                                      std::span<const char* const> names,
                                                      std::type_identity_t<Enum> default_value) {
    return detail::row(
        key, member,
        SettingProviderEnumInterface{names.data(), static_cast<int>(names.size()), sizeof(Enum),
                                     static_cast<uint32_t>(default_value)});
}

/// A value with a text form of its own. `Codec` has
///
///     static bool serialize(const Value& value, DaxoString* text);
///     static bool deserialize(const char* text, Value& value);
template <typename Codec, typename Owner, typename Value>
consteval auto custom(const char* key, Value Owner::*member, const Value& default_value) {
    using Erased = detail::Erased<Codec, Value>;
    return detail::row(
        key, member,
        SettingProviderCustomInterface{nullptr, Erased::serialize, Erased::deserialize, nullptr,
                                       &default_value, sizeof(Value)});
}

/// The same, with the default made by `static void Codec::make_default(Value& value)`.
template <typename Codec, typename Owner, typename Value>
consteval auto custom(const char* key, Value Owner::*member) {
    using Erased = detail::Erased<Codec, Value>;
    return detail::row(
        key, member,
        SettingProviderCustomInterface{nullptr, Erased::serialize, Erased::deserialize,
                                       Erased::make_default, nullptr, sizeof(Value)});
}

/// A value with a JSON form of its own. `Codec` has
///
///     static bool serialize(const Value& value, cJSON* object);
///     static bool deserialize(const cJSON* item, Value& value);
template <typename Codec, typename Owner, typename Value>
consteval auto raw(const char* key, Value Owner::*member, const Value& default_value) {
    using Erased = detail::Erased<Codec, Value>;
    return detail::row(key, member,
                       SettingProviderRawInterface{nullptr, Erased::serialize, Erased::deserialize,
                                                   &default_value, sizeof(Value)});
}

/// A nested structure. With a null key its settings stand in the enclosing object.
template <typename Owner, typename Inner>
consteval auto group(const char* key, Inner Owner::*member, Table settings,
                     SettingProviderValidator<const void*> is_valid = nullptr) {
    return detail::row(key, member,
                       SettingProviderStructInterface{is_valid, settings.data(), settings.size()});
}

/// The structure itself: what a provider is given, or an alternative of `one_of`.
constexpr SettingProviderSetting root(Table settings,
                                      SettingProviderValidator<const void*> is_valid = nullptr) {
    return {nullptr, SettingProviderStructInterface{is_valid, settings.data(), settings.size()}};
}

/// The structure itself, when its enumeration `tag` says which of `alternatives` applies.
/// `root({})` is an alternative without settings.
consteval SettingProviderSetting one_of(const SettingProviderSetting& tag, Table alternatives) {
    const int count = std::get<SettingProviderEnumInterface>(tag.interface).string_map_length;
    if (std::ssize(alternatives) != count) detail::needs_one_alternative_per_tag_value();
    return {nullptr, SettingProviderUnionInterface{&tag, alternatives.data()}};
}

/// A nested structure of that kind. With a null key its settings stand in the enclosing object.
template <typename Owner, typename Inner>
consteval auto one_of(const char* key, Inner Owner::*member, const SettingProviderSetting& tag,
                      Table alternatives) {
    return detail::row(key, member, one_of(tag, alternatives).interface);
}

}  // namespace setting
