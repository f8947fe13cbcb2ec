#include "lib/toolbox/get_line.h"

#include <cstdio>

#include "lib/daxo/core/string.h"

namespace {

constexpr int kCtrlC = 0x03;
constexpr int kCtrlD = 0x04;
constexpr int kDelete = 0x7F;
constexpr int kEndOfInputByte = 0xFF;

}  // namespace

GetLineResult get_line(size_t max_length) {
    DaxoString* line = daxo_string_alloc();
    GetLineError error = GetLineErrorNone;
    // Counts past `max_length`, so that the user can erase their way back to a line that fits.
    size_t typed = 0;

    for (int c = 0; c != '\r' && error == GetLineErrorNone;) {
        c = getchar();
        if (c == EOF || c == kEndOfInputByte || c == kCtrlD) {
            error = GetLineErrorEOF;
        } else if (c == '\0' || (c == '\n' && daxo_string_size(line) == 0 && typed == 0)) {
            // Telnet ends a line with CR NUL or CR LF; what follows the CR would start the next.
            continue;
        } else if (c == kCtrlC) {
            error = GetLineErrorInterrupt;
        } else if (c == '\b' || c == kDelete) {
            if (typed == 0) continue;
            daxo_string_left(line, --typed);
            printf("\b \b");
            fflush(stdout);
        } else if (c < kDelete) {
            if (typed++ < max_length) daxo_string_push_back(line, static_cast<char>(c));
            putchar(c);
            fflush(stdout);
        }
    }

    if (typed > max_length) error = GetLineErrorTooLong;
    if (error != GetLineErrorNone) {
        daxo_string_free(line);
        return {error, nullptr};
    }
    daxo_string_trim(line, "\r\n");
    return {GetLineErrorNone, line};
}
