#include "targets/k21/src/pellarn.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/src/service_runner.h"

namespace {
constexpr char kTag[] = "Pellarn";

// The start prints the build's texts at fixed widths, so that the bytes on the console, and the
// device time that they take, are the same whichever commit and branch the image was built from.
constexpr int kReleaseWidth = 16;
constexpr int kBranchWidth = 40;
constexpr char kDirty[] = " (dirty)";
constexpr int kDirtyWidth = sizeof(kDirty) - 1;
}  // namespace

void pellarn_print_version(const char* target, const Version* version) {
    if (!version) {
        DAXO_LOG_I(kTag, "No build info for %s", target);
        return;
    }
    DAXO_LOG_I(kTag,
               "\r\n\t%s version:\t%-*s"
               "\r\n\tBuild date:\t\t%s"
               "\r\n\tGit Commit:\t\t%s (%s)%-*s"
               "\r\n\tGit Branch:\t\t%-*s",
               target, kReleaseWidth, version_get_version(version), version_get_builddate(version),
               version_get_githash(version), version_get_gitbranchnum(version), kDirtyWidth,
               version_get_dirty_flag(version) ? kDirty : "", kBranchWidth,
               version_get_gitbranch(version));
}

void pellarn_init() {
    pellarn_print_version("Firmware", version_get());
    DAXO_LOG_I(kTag, "Boot mode %d", static_cast<int>(daxo_hal_nvm_get_boot_mode()));
    pellarn_init_services();
    DAXO_LOG_I(kTag, "Startup complete");
}
