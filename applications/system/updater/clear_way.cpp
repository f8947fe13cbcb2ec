// The updater's folder belongs to it: whatever else stands where one of its files or folders must
// go is removed, so that a stray file cannot block every later update.

#include <string_view>

#include "applications/services/storage/storage.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr std::string_view kUpdaterFolder = "/ext/update";

bool is_below_updater_folder(std::string_view path) {
    return path.starts_with(kUpdaterFolder) &&
           (path.size() == kUpdaterFolder.size() || path[kUpdaterFolder.size()] == '/');
}

}  // namespace

void updater_clear_way(Storage* storage, const char* path, UpdaterPathKind kind) {
    daxo_check(storage && path);
    const std::string_view whole{path};
    if (!is_below_updater_folder(whole)) return;
    // Each folder on the way, from the updater's own down to the path's parent.
    for (size_t end = kUpdaterFolder.size(); end < whole.size(); end = whole.find('/', end + 1)) {
        const daxo::String folder{daxo_string_alloc_printf("%.*s", int(end), path)};
        if (storage_file_exists(storage, folder.c_str())) {
            storage_common_remove(storage, folder.c_str());
        }
    }
    if (kind == UpdaterPathKindFolder && storage_file_exists(storage, path)) {
        storage_common_remove(storage, path);
    } else if (kind == UpdaterPathKindFile && storage_dir_exists(storage, path)) {
        storage_simply_remove_recursive(storage, path);
    }
}
