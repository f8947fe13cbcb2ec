#include "applications/services/cli_u5/cli_u5.h"

#include <span>

#include "applications/services/cli_u5/board_commands.h"
#include "lib/cli/registry.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

struct BoardCommand {
    const char* name;
    CliCommandExecuteCallback callback;
};

constexpr BoardCommand kBoardCommands[] = {
    {"gpio", cli_command_gpio},
    {"otp", cli_command_otp},
};

}  // namespace

void cli_command_update_debug_mode() {
    const daxo::Record<CliRegistry> registry(RECORD_CLI);
    const CliRegistryLock lock(registry);
    for (const auto& [name, callback] : kBoardCommands) {
        if (daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug)) {
            cli_registry_add_command(registry, name, CliCommandFlagDefault, callback, nullptr);
        } else {
            cli_registry_delete_command(registry, name);
        }
    }
}

void cli_on_system_start() {
    CliRegistry* registry = cli_registry_alloc();
    for (const auto& row : std::span(PELLARN_CLI_COMMANDS, PELLARN_CLI_COMMANDS_COUNT)) {
        cli_registry_add_command_ex(registry, row.name, row.flags, row.callback, nullptr,
                                    row.stack_size);
    }
    daxo_record_create(RECORD_CLI, registry);
    cli_command_update_debug_mode();
}
