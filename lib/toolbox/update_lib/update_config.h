/// Checks a staged bundle before an update is armed, and writes the pointer that the boot path
/// follows to its manifest.
///
/// An update is armed only with what the boot path would also accept, so that a preparation that
/// succeeds never ends in a reboot that installs nothing. Any thread that may use the storage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/toolbox/update_lib/update_manifest.h"

struct Storage;
struct UpdateConfig;

enum UpdateConfigValidation : uint8_t {
    UpdateConfigValidationOK,
    UpdateConfigValidationManifestPathInvalid,
    UpdateConfigValidationManifestFolderNotFound,
    UpdateConfigValidationManifestInvalid,
    UpdateConfigValidationStageMissing,
    UpdateConfigValidationStageIntegrityError,
    UpdateConfigValidationManifestPointerCreateError,
    UpdateConfigValidationManifestPointerCheckError,
    UpdateConfigValidationTargetMismatch,
    UpdateConfigValidationOutdatedManifestVersion,
    UpdateConfigValidationUnspecifiedError,
};

/// What the boot path reads. The pointer holds a manifest's path, without terminator or newline.
inline constexpr char kUpdatePointerPath[] = "/ext/.sys_update.txt";
inline constexpr size_t kUpdatePointerMaxLength = 255;
/// A manifest and a stage that the boot path loads into RAM.
inline constexpr size_t kUpdateBootManifestMaxSize = 2047;
inline constexpr size_t kUpdateStageMaxSize = 2 * 1024 * 1024;

/// Holds the record "storage" open until freed.
UpdateConfig* update_config_alloc();
void update_config_free(UpdateConfig* state);

/// Loads the manifest at `manifest_path` with its paths made absolute, and checks its version, its
/// target and the stage's size and CRC-32. Logs each failure.
UpdateConfigValidation update_config_load(UpdateConfig* state, const char* manifest_path);

/// The manifest of the last load, whatever its verdict.
const UpdateManifest* update_config_get_manifest(const UpdateConfig* state);

/// "OK", "Stage missing", ...; "Unknown error code" beyond the enum.
const char* update_config_validation_get_error_str(UpdateConfigValidation code);

/// Points the boot path at a manifest that exists, on "/ext" or "/bkp", whose path has at most 255
/// bytes. False, with the pointer untouched, for any other; false after a failed write, which may
/// leave part of the path in the pointer.
bool update_config_write_pointer_file(Storage* storage, const char* manifest_path);
