/// Shell commands by name. Any thread. The main registry is the record "cli".
#pragma once

#include <map>
#include <string>

#include "lib/daxo/applications.h"
#include "lib/daxo/lock.h"

inline constexpr char RECORD_CLI[] = "cli";

struct CliRegistry;

struct CliRegistryCommand {
    void* context;
    CliCommandExecuteCallback execute_callback;
    CliCommandFlag flags;
    size_t stack_depth;
    DaxoSemaphore* run_semaphore;  ///< Of an exclusive command. Lives as long as the registry.
};

using CliRegistryCommands = std::map<std::string, CliRegistryCommand, std::less<>>;

CliRegistry* cli_registry_alloc();
void cli_registry_free(CliRegistry* registry);

/// Replaces a command of the same name, which must not contain a space. The first form gives the
/// command's thread 4096 bytes of stack.
void cli_registry_add_command(CliRegistry* registry, const char* name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void* context);
void cli_registry_add_command_ex(CliRegistry* registry, const char* name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void* context,
                                 size_t stack_size);

/// `name` is trimmed, and its spaces count as underscores. A run under way is not affected.
void cli_registry_delete_command(CliRegistry* registry, const char* name);

bool cli_registry_get_command(CliRegistry* registry, DaxoString* name, CliRegistryCommand* command);

/// The commands may be looked at between `lock` and `unlock` only.
void cli_registry_lock(CliRegistry* registry);
void cli_registry_unlock(CliRegistry* registry);
const CliRegistryCommands& cli_registry_get_commands(CliRegistry* registry);

using CliRegistryLock = daxo::Scoped<CliRegistry, cli_registry_lock, cli_registry_unlock>;
