#include "lib/cli/registry.h"

#include <cstring>
#include <forward_list>

#include "lib/cli/args.h"

namespace {

constexpr size_t kDefaultStackSize = 4096;

}  // namespace

struct CliRegistry {
    daxo::Mutex mutex{DaxoMutexTypeRecursive};
    CliRegistryCommands commands;
    // Kept apart from the commands, since one may be replaced while it runs.
    std::forward_list<daxo::Semaphore> run_semaphores;
};

CliRegistry* cli_registry_alloc() {
    return new CliRegistry;
}

void cli_registry_free(CliRegistry* registry) {
    { const CliRegistryLock wait_for_others(registry); }
    delete registry;
}

void cli_registry_add_command(CliRegistry* registry, const char* name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void* context) {
    cli_registry_add_command_ex(registry, name, flags, callback, context, kDefaultStackSize);
}

void cli_registry_add_command_ex(CliRegistry* registry, const char* name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void* context,
                                 size_t stack_size) {
    daxo_check(name && callback && !strchr(name, ' '));
    daxo_check(!(flags & CliCommandFlagUseShellThread) || !(flags & CliCommandFlagDontAttachStdio));

    const CliRegistryLock lock(registry);
    DaxoSemaphore* run_semaphore = nullptr;
    if (flags & CliCommandFlagExclusive)
        run_semaphore = registry->run_semaphores.emplace_front(1, 1);
    registry->commands[name] = {context, callback, flags, stack_size, run_semaphore};
}

void cli_registry_delete_command(CliRegistry* registry, const char* name) {
    const daxo::String key(name);
    daxo_string_trim(key, kCliWhitespace);
    daxo_string_replace_all_str(key, " ", "_");

    const CliRegistryLock lock(registry);
    const auto found = registry->commands.find(key.view());
    if (found != registry->commands.end()) registry->commands.erase(found);
}

bool cli_registry_get_command(CliRegistry* registry, DaxoString* name,
                              CliRegistryCommand* command) {
    const CliRegistryLock lock(registry);
    const auto found = registry->commands.find(daxo_string_view(name));
    if (found == registry->commands.end()) return false;
    *command = found->second;
    return true;
}

void cli_registry_lock(CliRegistry* registry) {
    daxo_check(registry);
    daxo_check(daxo_mutex_acquire(registry->mutex, DaxoWaitForever) == DaxoStatusOk);
}

void cli_registry_unlock(CliRegistry* registry) {
    daxo_check(daxo_mutex_release(registry->mutex) == DaxoStatusOk);
}

const CliRegistryCommands& cli_registry_get_commands(CliRegistry* registry) {
    return registry->commands;
}
