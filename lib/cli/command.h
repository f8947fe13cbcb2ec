/// All that a shell command needs.
///
/// A command is a `CliCommandExecuteCallback`, declared with `zelpora_command` in its folder's
/// CMakeLists.txt. It runs on a thread of its own with the shell's pipe as standard input and
/// output, and ends its lines with CR LF.
#pragma once

#include <cstdio>
#include <optional>

#include "lib/cli/args.h"
#include "lib/containers/pipe.h"
#include "lib/daxo/applications.h"
#include "lib/daxo/owned.h"

#define ANSI_RESET "\033[0m"
#define ANSI_RED "\033[31m"
#define ANSI_GREEN "\033[32m"

/// Prints "usage: <cmd> <usage>", after a complaint about `arg` unless that is null.
void cli_print_usage(const char* cmd, const char* usage, const char* arg);

/// For a command that runs until interrupted. Consumes one waiting character.
bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide* pipe);

/// Waits for one byte; none when the pipe is broken.
std::optional<char> cli_read_char(PipeSide* pipe);

/// Waits for y or n, in either case, skipping anything else; Ctrl+C answers no. None when the pipe
/// is broken.
std::optional<bool> cli_read_yes_or_no(PipeSide* pipe);

/// A `PropertyValueCallback` that prints one aligned line.
void cli_print_property(const char* key, const char* value, bool last, void* context);

/// Takes the first word off `args` and returns the row of that `name`; null when there is no word
/// or no such row.
template <typename Table>
auto cli_take_subcommand(DaxoString* args, const Table& table) -> decltype(&table[0]) {
    const daxo::String word;
    if (!args_read_string_and_trim(args, word)) return nullptr;
    for (const auto& row : table) {
        if (word.view() == row.name) return &row;
    }
    return nullptr;
}
