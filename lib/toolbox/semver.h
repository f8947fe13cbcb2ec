#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoString;

struct SemVer {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
};

enum SemVerOrdering {
    SemVerOrderingEqual,
    SemVerOrderingNewer,
    SemVerOrderingOlder,
};

/// Reads exactly "major.minor.patch", each of 1 to 10 decimal digits and within 32 bits. Suffixes
/// such as "-rc1" are refused. After a failure `instance` may be partly written.
bool semver_parse(SemVer* instance, const char* source);

/// The same for a text without a terminator.
bool semver_parse_with_length(SemVer* instance, const char* source, size_t source_len);

/// How `instance` stands against `other`.
SemVerOrdering semver_compare(const SemVer* instance, const SemVer* other);

/// Sets `string` to "major.minor.patch".
void semver_to_string(const SemVer* instance, DaxoString* string);
