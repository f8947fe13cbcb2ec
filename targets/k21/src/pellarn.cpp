#include "targets/k21/src/pellarn.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/src/service_runner.h"

namespace {
constexpr char kTag[] = "Pellarn";
}

void pellarn_print_version(const char* target, const Version* version) {
    if (!version) {
        DAXO_LOG_I(kTag, "No build info for %s", target);
        return;
    }
    DAXO_LOG_I(kTag,
               "\r\n\t%s version:\t%s"
               "\r\n\tBuild date:\t\t%s"
               "\r\n\tGit Commit:\t\t%s (%s)%s"
               "\r\n\tGit Branch:\t\t%s",
               target, version_get_version(version), version_get_builddate(version),
               version_get_githash(version), version_get_gitbranchnum(version),
               version_get_dirty_flag(version) ? " (dirty)" : "", version_get_gitbranch(version));
}

void pellarn_init() {
    pellarn_print_version("Firmware", version_get());
    DAXO_LOG_I(kTag, "Boot mode %d", static_cast<int>(daxo_hal_nvm_get_boot_mode()));
    pellarn_init_services();
    DAXO_LOG_I(kTag, "Startup complete");
}
