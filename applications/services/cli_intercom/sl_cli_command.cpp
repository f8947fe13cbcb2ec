#include "applications/services/cli_intercom/cli_intercom.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

void cli_command_sl_cli(PipeSide* pipe, DaxoString*, void*) {
    // The relay comes to exist only once the link is up, which may be never.
    if (daxo_record_exists(RECORD_CLI_INTERCOM)) {
        const daxo::Record<CliIntercom> relay(RECORD_CLI_INTERCOM);
        if (cli_intercom_spawn(relay, pipe, false) == CliIntercomSpawnStatusOk) {
            return cli_intercom_join(relay);
        }
    }
    printf(ANSI_RED "could not reach the co-processor's shell" ANSI_RESET "\r\n");
}
