#include "applications/services/cli_socket/banners.h"

#include "lib/cli/command.h"
#include "lib/config/product.h"
#include "lib/version/version.h"

#define FRAME "\033[38;2;255;130;0m"
#define NAME "\033[91m"

/// The device with its name on the matrix, and six characters beside that.
// clang-format off
#define DEVICE(beside) \
    FRAME "      ._______.              .___.  .___.\r\n" \
    " .----'-------'--------------'---'--'---'------.\r\n" \
    " |  " NAME " ____      _                        " "      " FRAME " |\r\n" \
    " |  " NAME "|_  / ___ | | _ __  ___  _ _  __ _  " "      " FRAME " |\r\n" \
    " |  " NAME " / / / -_)| || '_ \\/ _ \\| '_|/ _` | " beside FRAME " |\r\n" \
    " |  " NAME "/___|\\___||_|| .__/\\___/|_|  \\__,_| " "      " FRAME " |\r\n" \
    " |  " NAME "             |_|                    " "      " FRAME " |\r\n" \
    " '---------------------------------------------'\r\n\r\n"
// clang-format on

void cli_main_motd(void*) {
    printf(DEVICE("\033[92m> CLI "));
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
    return DEVICE("  :-( ") "\033[91mNetwork stack overloaded. Close some connections (HTTP, CLI) "
                            "and try again later." ANSI_RESET "\r\n";
}
