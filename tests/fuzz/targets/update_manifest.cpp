// The manifest of an update bundle, read from the card and its paths put below the bundle's
// folder as the updater does: each path that it names is then within that folder (a path of only
// slashes and spaces names the folder itself, which no file opens as).
#include "lib/toolbox/update_lib/update_manifest.h"

#include <string_view>

#include "applications/services/storage/storage.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kFolder[] = "/ext/update/1.2.3";
constexpr char kPath[] = "/ext/update/1.2.3/update.json";
int card;  // The storage record: only its address counts.

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STORAGE ? &card : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put(kPath, {reinterpret_cast<const char*>(data), size});

    UpdateManifest* manifest = updater_manifest_alloc();
    OwnedFile file{reinterpret_cast<Storage*>(&card)};
    daxo_check(storage_file_open(file, kPath, FSAM_READ, FSOM_OPEN_EXISTING));
    if (updater_manifest_init_from_file(manifest, file)) {
        updater_manifest_prefix_paths(manifest, kFolder);
        for (const UpdateManifestPath kind :
             {UpdateManifestPathStage, UpdateManifestPathResources, UpdateManifestPath917,
              UpdateManifestPath917Radio, UpdateManifestPathDfu}) {
            const std::string_view path = updater_manifest_get_path(manifest, kind);
            daxo_check(path.empty() ||
                       (path.starts_with(kFolder) && path.substr(sizeof kFolder - 1, 1) == "/"));
        }
        daxo_check(updater_manifest_get_update_name(manifest));
        daxo_check(updater_manifest_get_path(manifest, UpdateManifestPath(5)) == nullptr);
    }
    updater_manifest_free(manifest);
    return 0;
}
