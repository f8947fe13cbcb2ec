#include "lib/cli/command.h"

#include <cctype>

#include "lib/cli/ansi.h"
#include "lib/daxo/core/check.h"

void cli_print_usage(const char* cmd, const char* usage, const char* arg) {
    daxo_check(cmd && usage);
    if (arg) printf("%s: illegal option -- %s\r\n", cmd, arg);
    printf("usage: %s %s", cmd, usage);
}

bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide* pipe) {
    if (pipe_state(pipe) == PipeStateBroken) return true;
    return pipe_bytes_available(pipe) > 0 && cli_read_char(pipe) == CliKeyETX;
}

std::optional<char> cli_read_char(PipeSide* pipe) {
    char c = 0;
    if (pipe_receive(pipe, &c, 1) != 1) return {};
    return c;
}

std::optional<bool> cli_read_yes_or_no(PipeSide* pipe) {
    fflush(stdout);
    while (const auto c = cli_read_char(pipe)) {
        if (tolower(*c) == 'y') return true;
        // Ctrl+C is how a terminal says no; the question would otherwise hold the session.
        if (tolower(*c) == 'n' || *c == CliKeyETX) return false;
    }
    return {};
}

void cli_print_property(const char* key, const char* value, bool, void*) {
    printf("%-30s: %s\r\n", key, value);
}
