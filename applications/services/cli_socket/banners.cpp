#include "applications/services/cli_socket/banners.h"

#include <cstring>

#include "lib/cli/banner.h"
#include "lib/cli/command.h"
#include "lib/config/product.h"
#include "lib/version/version.h"

namespace {

constexpr char kDirty[] = "-dirty";

// The line ends in spaces up to this many bytes of branch, release and mark, so that a session's
// bytes, and the device time that they take, are the same whichever commit and branch the image
// was built from.
constexpr size_t kVaryingRoom = 64;

}  // namespace

void cli_main_motd(void*) {
    printf(CLI_DEVICE_BANNER("\033[92m> CLI "));
    printf("\033[97mWelcome to Zelpora \033[93mU5\033[97m Command Line Interface!\r\n"
           "Read the manual: %s\r\n"
           "Run `help` or `?` to list available commands\r\n\r\n" ANSI_RESET,
           product::kManualAddress);

    const Version* version = version_get();
    if (!version) return;
    const char* dirty = version_get_dirty_flag(version) ? kDirty : "";
    const size_t varying = strlen(version_get_gitbranch(version)) +
                           strlen(version_get_version(version)) + strlen(dirty);
    const int padding = varying < kVaryingRoom ? int(kVaryingRoom - varying) : 0;
    printf("Firmware version: %s %s (%s%s built on %s)%*s\r\n", version_get_gitbranch(version),
           version_get_version(version), version_get_githash(version), dirty,
           version_get_builddate(version), padding, "");
}

std::string_view cli_overload_banner() {
    return CLI_DEVICE_BANNER(
        "  :-( ") "\033[91mNetwork stack overloaded. Close some connections (HTTP, CLI) "
                  "and try again later." ANSI_RESET "\r\n";
}
