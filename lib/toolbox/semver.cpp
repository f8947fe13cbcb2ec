#include "lib/toolbox/semver.h"

#include <charconv>
#include <cinttypes>
#include <cstring>
#include <string_view>
#include <tuple>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

namespace {

constexpr size_t kMaxDigits = 10;

bool parse_number(std::string_view digits, uint32_t& value) {
    if (digits.size() > kMaxDigits) return false;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    return error == std::errc{} && stop == end;
}

}  // namespace

bool semver_parse(SemVer* instance, const char* source) {
    daxo_check(source);
    return semver_parse_with_length(instance, source, strlen(source));
}

bool semver_parse_with_length(SemVer* instance, const char* source, size_t source_len) {
    daxo_check(instance && (source || source_len == 0));
    std::string_view rest{source, source_len};
    for (uint32_t* number : {&instance->major, &instance->minor}) {
        const size_t dot = rest.find('.');
        if (dot == rest.npos || !parse_number(rest.substr(0, dot), *number)) return false;
        rest.remove_prefix(dot + 1);
    }
    return parse_number(rest, instance->patch);
}

SemVerOrdering semver_compare(const SemVer* instance, const SemVer* other) {
    daxo_check(instance && other);
    const auto order = std::tie(instance->major, instance->minor, instance->patch) <=>
                       std::tie(other->major, other->minor, other->patch);
    if (order == 0) return SemVerOrderingEqual;
    return order > 0 ? SemVerOrderingNewer : SemVerOrderingOlder;
}

void semver_to_string(const SemVer* instance, DaxoString* string) {
    daxo_check(instance && string);
    daxo_string_printf(string, "%" PRIu32 ".%" PRIu32 ".%" PRIu32, instance->major, instance->minor,
                       instance->patch);
}
