#include "applications/services/cli_socket/banners.h"

#include "lib/cli/banner.h"
#include "lib/cli/command.h"
#include "lib/config/product.h"
#include "lib/version/version.h"

void cli_main_motd(void*) {
    printf(CLI_DEVICE_BANNER("\033[92m> CLI "));
    printf("\033[97mWelcome to Zelpora \033[93mU5\033[97m Command Line Interface!\r\n"
           "Read the manual: %s\r\n"
           "Run `help` or `?` to list available commands\r\n\r\n" ANSI_RESET,
           product::kManualAddress);

    const Version* version = version_get();
    if (!version) return;
    printf("Firmware version: %s %s (%s%s built on %s)\r\n", version_get_gitbranch(version),
           version_get_version(version), version_get_githash(version),
           version_get_dirty_flag(version) ? "-dirty" : "", version_get_builddate(version));
}

std::string_view cli_overload_banner() {
    return CLI_DEVICE_BANNER(
        "  :-( ") "\033[91mNetwork stack overloaded. Close some connections (HTTP, CLI) "
                  "and try again later." ANSI_RESET "\r\n";
}
