// The updater's folder and its files beside it belong to it: whatever else stands where one of
// them must go is removed, so that a stray file or folder cannot block every later update.

#include <algorithm>
#include <iterator>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "applications/system/updater/session_config.h"
#include "applications/system/updater/stage_result.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/update_lib/update_config.h"

namespace {

constexpr std::string_view kUpdaterFolder = "/ext/update";

constexpr std::string_view kUpdaterFiles[] = {kUpdatePointerPath, kUpdaterSessionConfigPath,
                                              kUpdaterStageResultPath};

bool is_below_updater_folder(std::string_view path) {
    return path.starts_with(kUpdaterFolder) &&
           (path.size() == kUpdaterFolder.size() || path[kUpdaterFolder.size()] == '/');
}

bool is_updaters_own(std::string_view path) {
    return is_below_updater_folder(path) ||
           std::ranges::find(kUpdaterFiles, path) != std::end(kUpdaterFiles);
}

}  // namespace

void updater_clear_way(Storage* storage, const char* path, UpdaterPathKind kind) {
    daxo_check(storage && path);
    const std::string_view whole{path};
    if (!is_updaters_own(whole)) return;
    // Each folder on the way, from the updater's own down to the path's parent.
    for (size_t end = is_below_updater_folder(whole) ? kUpdaterFolder.size() : whole.size();
         end < whole.size(); end = whole.find('/', end + 1)) {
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
