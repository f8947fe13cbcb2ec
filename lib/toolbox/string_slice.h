#pragma once

#include <cstddef>
#include <string_view>

/// A piece of someone else's text, without a terminator.
struct StringSlice {
    const char* first_char;
    size_t length;

    constexpr std::string_view view() const { return {first_char, length}; }
};

/// The same as positions, which stay valid when the text moves. `end` is exclusive.
struct StringSliceOffset {
    size_t start;
    size_t end;
};

/// Points the slice at an empty text.
void string_slice_reset(StringSlice* instance);

/// Points the slice at a range of `source`. The range's start must not exceed its end.
void string_slice_from_offset(StringSlice* instance, const StringSliceOffset* offset,
                              const char* source);

/// Returns a terminated copy, which the caller releases with `free`.
char* string_slice_to_owned_cstr(const StringSlice* instance);
