#pragma once

#include <cstdint>

/// What a build says about itself. There is one, constant and in flash; tools that inspect an
/// image recognise it by `magic` and read `major` and `minor` as the version of this layout.
struct Version {
    uint16_t magic;
    uint8_t major;
    uint8_t minor;
    const char* git_hash;  ///< Eight lower-case hex digits.
    const char* git_branch;
    const char* build_date;  ///< YYYY-MM-DD.
    const char* version;     ///< The release tag; between releases, "r" and the commit count.
    uint8_t target;          ///< The hardware target number.
    bool build_is_dirty;     ///< Built with uncommitted changes.
    const char* firmware_origin;
    const char* git_origin;  ///< The address of the source repository.
};

/// The record of the running firmware.
const Version* version_get();

// Each getter takes a record, or null for the values of this build.

const char* version_get_githash(const Version* v);
const char* version_get_gitbranch(const Version* v);
const char* version_get_builddate(const Version* v);
const char* version_get_version(const Version* v);
uint8_t version_get_target(const Version* v);
const char* version_get_firmware_origin(const Version* v);
const char* version_get_git_origin(const Version* v);

/// False for a null record.
bool version_get_dirty_flag(const Version* v);

/// Always "0": builds are not numbered within a branch.
const char* version_get_gitbranchnum(const Version* v);
