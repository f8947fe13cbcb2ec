#pragma once

#include <cstdint>

enum StrintParseError {
    StrintParseNoError,
    StrintParseSignError,      ///< Two signs, or '-' where the type has none.
    StrintParseAbsentError,    ///< No digits.
    StrintParseOverflowError,  ///< The number does not fit the type.
};

// Text to integer: white space, a sign, a prefix, then digits up to the first character that is
// none in the base; `end` receives that character's address.
//
// With `base` 0 the prefix chooses: "0x" is 16, "0b" is 2, "0" is 8, and none is 10. Another
// `base` overrides that choice, but the prefix is skipped all the same: "0x12" in base 10 is 12.
//
// `end` and `out` may be null. After an error neither is written.

StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base);
StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base);
StrintParseError strint_to_int64(const char* str, char** end, int64_t* out, uint8_t base);

/// The conversion behind the typed ones: a magnitude and a sign, each sign with its own limit.
StrintParseError strint_to_uint64_internal(const char* str, char** end, uint64_t* abs_out,
                                           bool* negative_out, uint8_t base,
                                           uint64_t max_abs_negative, uint64_t max_positive);
