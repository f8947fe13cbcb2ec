#pragma once

#include <cstddef>

struct DaxoString;

enum GetLineError {
    GetLineErrorNone,
    GetLineErrorTooLong,
    GetLineErrorInterrupt,  ///< Ctrl+C.
    GetLineErrorEOF,        ///< Ctrl+D, or the end of the input.
};

struct GetLineResult {
    GetLineError error;
    DaxoString* line;  ///< The caller frees it. Null after an error.
};

/// Reads one line of ASCII from the calling thread's standard input, with echo and backspace, and
/// returns it without its line ending. The carriage return that ends it counts towards
/// `max_length`; a longer line is read to its end and then refused.
GetLineResult get_line(size_t max_length);
