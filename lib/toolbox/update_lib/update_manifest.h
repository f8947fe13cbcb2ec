/// The manifest of an update bundle: "update.json" beside the files that it names.
///
/// Every key is optional: a missing or mistyped one reads as 0 or as the empty string. Numbers are
/// converted to unsigned 32-bit integers, negative ones to 0. Not thread-safe; one owner.
#pragma once

#include <cstddef>
#include <cstdint>

struct File;
struct UpdateManifest;

/// The paths that a manifest names, relative to its folder until they are prefixed.
enum UpdateManifestPath : uint8_t {
    UpdateManifestPathStage,
    UpdateManifestPathResources,
    UpdateManifestPath917,       ///< The co-processor's application.
    UpdateManifestPath917Radio,  ///< The co-processor's radio stack, an RPS image.
    UpdateManifestPathDfu,       ///< The main firmware.
};

/// The only manifest format that this firmware follows.
inline constexpr uint32_t kUpdateManifestVersion = 1;

/// The largest manifest file that `updater_manifest_init_from_file` reads.
inline constexpr size_t kUpdateManifestMaxFileSize = 10 * 1024;

/// Zeros and empty paths.
UpdateManifest* updater_manifest_alloc();
void updater_manifest_free(UpdateManifest* manifest);

/// Replaces every field with what the JSON text says. False only when it is not JSON, which leaves
/// the fields as fresh ones. Null data or a size of 0 stops the system.
bool updater_manifest_init_from_memory(UpdateManifest* manifest, const char* json_data,
                                       size_t json_size);

/// Reads a whole open file of 1 to `kUpdateManifestMaxFileSize` bytes from its start. False on
/// another size, a short read or bad JSON.
bool updater_manifest_init_from_file(UpdateManifest* manifest, File* file);

/// Puts `prefix` and one "/" before each non-empty path, which loses its surrounding white space
/// and slashes first. The update name is no path.
void updater_manifest_prefix_paths(UpdateManifest* manifest, const char* prefix);

uint32_t updater_manifest_get_version(const UpdateManifest* manifest);
uint8_t updater_manifest_get_target(const UpdateManifest* manifest);
uint32_t updater_manifest_get_updater_stage_crc32(const UpdateManifest* manifest);
uint32_t updater_manifest_get_security_flags(const UpdateManifest* manifest);

/// The path's text, empty when the manifest names none; null for a value outside the enum.
const char* updater_manifest_get_path(const UpdateManifest* manifest, UpdateManifestPath path);

/// The update's display name.
const char* updater_manifest_get_update_name(const UpdateManifest* manifest);
