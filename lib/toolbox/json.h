/// cJSON documents with an owner, and a parser that is safe for text from outside.
#pragma once

#include <cJSON.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/daxo/owned.h"

using JsonDocument = daxo::Owned<cJSON, cJSON_Delete>;

/// What cJSON's printers return.
using JsonText = daxo::Owned<char, cJSON_free>;

// Far above any document of the firmware's own. Each value costs some 50 bytes of heap, however
// short its text, so the size alone would not keep a document from exhausting the heap.
inline constexpr size_t kJsonMaxTextSize = 64 * 1024;
inline constexpr size_t kJsonMaxValues = 4096;

// Parsing, printing and freeing a document each recurse once for every array or object around a
// value, so a reader names the depth that its own documents need, and text that nests deeper is
// refused before the parser starts. An ordinary reader may allow this much: an app's settings file
// (two levels of its own, four of groups and a place's object) and the update directory (seven)
// are the deepest. The stack report holds every thread that parses, prints or frees a document to
// it.
inline constexpr size_t kJsonMaxDepth = 7;

/// Parses a text, which needs no terminator. Null when it is not JSON, exceeds one of the limits
/// above, or nests arrays and objects more than `max_depth` (at most `kJsonMaxDepth`) deep: a
/// lone number is 0 deep, `[1]` is 1. A caller whose documents are known to be larger names its
/// own size limit.
JsonDocument json_parse(std::string_view text, size_t max_depth,
                        size_t max_text_size = kJsonMaxTextSize);

/// The same for a text that must be one document: anything but white space after its value makes
/// it null too.
JsonDocument json_parse_whole(std::string_view text, size_t max_depth,
                              size_t max_text_size = kJsonMaxTextSize);

/// The same for a reader whose documents nest deeper than `kJsonMaxDepth`, up to the parser's own
/// ceiling (`CJSON_NESTING_LIMIT`). The stack report charges this depth to every thread that calls
/// it; such a document is neither printed nor kept.
JsonDocument json_parse_deep(std::string_view text, size_t max_depth,
                             size_t max_text_size = kJsonMaxTextSize);

enum class JsonType : uint8_t { Bool, Number, String, Array, Object };

/// A member that an object may have, and the type that it must then have.
struct JsonMember {
    const char* name;
    JsonType type;
    bool may_be_null = false;  ///< Null then stands for absent.
};

/// The first of `members` that `object` has with another type, null when each that it has fits.
/// Members that are not listed do not count. Anything but an object has no members.
const JsonMember* json_find_mistyped(const cJSON* object, std::span<const JsonMember> members);
