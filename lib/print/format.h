/// The engine behind the firmware's `printf` family.
///
/// All of C's conversions but `%n` and `%a`, without locale or wide characters. Floating point is
/// exact. It takes no lock and no heap, and little stack.
#pragma once

#include <cstdarg>
#include <string_view>

#include "lib/daxo/core/base.h"

/// Receives the formatted text, piece by piece.
using PrintSink = void (*)(std::string_view piece, void* context);

/// Returns the length of the text. Works on a copy of `args`, so they can be used again.
DAXO_PRINTF(3, 0) int print_format(PrintSink sink, void* context, const char* format, va_list args);

/// What is left of a buffer.
struct PrintRoom {
    char* next;
    size_t size;
};

/// A sink whose context is a `PrintRoom`. It drops what does not fit, and writes no terminator.
void print_into(std::string_view piece, void* room);
