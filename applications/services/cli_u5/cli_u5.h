/// The main chip's shell commands: the record "cli" (lib/cli/registry.h), filled from the table.
#pragma once

/// Adds the board commands "gpio" and "otp" while the debug flag is set, and removes them
/// otherwise. Waits for the registry.
void cli_command_update_debug_mode();
