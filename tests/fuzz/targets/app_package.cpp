// An uploaded app package, staged as the installer stages it: the archive (plain, gzip or
// heatshrink) unpacked into the staging folder of a card in memory, and each folder in it looked
// at for an app. Nothing may be written outside the staging folder, whatever the entries' names.
#include <string_view>

#include "applications/services/js_app_installer/js_app_installer.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/owned.h"
#include "lib/js_app/js_app.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr std::string_view kStaging = "/ext/apps_data/js_app_installer/staging";
int card;  // The storage record: only its address counts.

void check_within_staging(std::string_view key) {
    daxo_check(key == kStaging || (key.starts_with(kStaging) && key[kStaging.size()] == '/'));
}

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STORAGE ? &card : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& tree = fuzz::memory_tree();
    tree.reset();
    tree.put(kJsAppInstallerPackagePath, {reinterpret_cast<const char*>(data), size});
    Storage* const storage = reinterpret_cast<Storage*>(&card);
    daxo_check(storage_simply_mkpath(storage, kJsAppInstallerStagingPath));
    fuzz::memory_tree_on_write = check_within_staging;

    const daxo::Owned<TarArchive, tar_archive_free> archive{tar_archive_alloc(storage)};
    if (tar_archive_open(archive, kJsAppInstallerPackagePath, TarOpenModeReadAuto)) {
        tar_archive_unpack_to(archive, kJsAppInstallerStagingPath, nullptr);
    }
    fuzz::memory_tree_on_write = nullptr;

    OwnedFile dir{storage};
    daxo_check(storage_dir_open(dir, kJsAppInstallerStagingPath));
    FileInfo info;
    char name[kJsAppNameMax];
    while (storage_dir_read(dir, &info, name, sizeof name)) {
        if (!file_info_is_dir(&info)) continue;
        daxo::String path;
        path_concat(kJsAppInstallerStagingPath, name, path);
        const daxo::Owned<JsApp, js_app_free> app{js_app_alloc()};
        js_app_load_from_directory(app, path.c_str());
    }
    storage_dir_close(dir);
    return 0;
}
