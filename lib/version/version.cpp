#include "lib/version/version.h"

#include "lib/config/product.h"
#include "lib/version/build_info.h"

namespace {

constexpr Version kVersion = {
    .magic = 0xBE40,
    .major = 1,
    .minor = 1,
    .git_hash = build_info::kGitHash,
    .git_branch = build_info::kGitBranch,
    .build_date = build_info::kDate,
    .version = build_info::kRelease,
    .target = 22,
    .build_is_dirty = build_info::kIsDirty,
    .firmware_origin = "Official",
    .git_origin = product::kSourceRepository,
};

const Version& or_own(const Version* v) {
    return v ? *v : kVersion;
}

}  // namespace

const Version* version_get() {
    return &kVersion;
}

const char* version_get_githash(const Version* v) {
    return or_own(v).git_hash;
}

const char* version_get_gitbranch(const Version* v) {
    return or_own(v).git_branch;
}

const char* version_get_builddate(const Version* v) {
    return or_own(v).build_date;
}

const char* version_get_version(const Version* v) {
    return or_own(v).version;
}

uint8_t version_get_target(const Version* v) {
    return or_own(v).target;
}

const char* version_get_firmware_origin(const Version* v) {
    return or_own(v).firmware_origin;
}

const char* version_get_git_origin(const Version* v) {
    return or_own(v).git_origin;
}

bool version_get_dirty_flag(const Version* v) {
    return v && v->build_is_dirty;
}

const char* version_get_gitbranchnum(const Version*) {
    return "0";
}
