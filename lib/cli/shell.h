/// An interactive shell on one side of a pipe, with a thread of its own.
///
/// It ends on "exit", on Ctrl+D, or when the pipe is broken and empty. Its creator joins and frees
/// it.
#pragma once

#include "lib/cli/registry.h"
#include "lib/containers/pipe.h"

struct CliShell;

/// Commands from files; this firmware has none.
struct CliCommandExternalConfig;

/// Prints the greeting, on the shell's thread.
using CliShellMotd = void (*)(void* context);

/// The shell offers the commands of `registry`, and "help", "?" and "exit".
CliShell* cli_shell_alloc(CliShellMotd motd, void* context, PipeSide* pipe, CliRegistry* registry,
                          const CliCommandExternalConfig* ext_config);
void cli_shell_free(CliShell* shell);

/// These two only while the shell does not run. `prompt` must outlive it.
void cli_shell_set_prompt(CliShell* shell, const char* prompt);
void cli_shell_free_pipe_on_exit(CliShell* shell);

const char* cli_shell_get_prompt(CliShell* shell);

void cli_shell_start(CliShell* shell);
void cli_shell_join(CliShell* shell);

/// Has a copy of `text` printed above the line being edited, once no command runs. Any thread;
/// never waits. Dropped when four are waiting or the shell has ended.
void cli_shell_notification_print(CliShell* shell, DaxoString* text);
