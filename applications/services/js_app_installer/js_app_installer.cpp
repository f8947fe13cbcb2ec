#include "applications/services/js_app_installer/js_app_installer.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "applications/services/storage/storage.h"
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/requests.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

constexpr char kTag[] = "JsAppInstaller";
constexpr uint32_t kQueueSize = 4;
/// The id of the package that is going into place, with a line end, which only a whole write has.
/// While it is there the staged folder is complete and stays, and the installed folder may be torn.
constexpr char kPendingPath[] = "/ext/apps_data/js_app_installer/pending";
constexpr size_t kPendingMax = 32 + 1;  // the longest id, and the line end

using OwnedApp = daxo::Owned<JsApp, js_app_free>;

}  // namespace

struct JsAppInstaller {
    void run() { loop_.run(); }

    /// Before any request: a move that a power cut stopped halfway is done again from the start.
    void finish_pending();

    JsAppInstallerStageResult stage() {
        return requests_.call([this] { return handle_stage(); });
    }

    JsAppInstallerError install(uint32_t key) {
        return requests_.call([this, key] { return handle_install(key); });
    }

private:
    JsAppInstallerStageResult handle_stage();
    JsAppInstallerError handle_install(uint32_t key);
    JsAppInstallerError unpack();
    JsAppInstallerStageResult find_candidate();
    JsAppInstallerError move_into_place(const JsAppManifestInfo& manifest);
    bool replace_installed(const char* staged, const char* target, const char* id);
    bool holds_another_app(const char* target, const char* id);
    bool clean_staging();
    void forget_staged() {
        staged_install_key_ = 0;
        daxo_string_reset(staged_app_path_);
    }

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, kQueueSize};
    uint32_t staged_install_key_ = 0;
    daxo::String staged_app_path_;
};

bool JsAppInstaller::clean_staging() {
    if (!storage_simply_remove_recursive(storage_, kJsAppInstallerStagingPath)) {
        DAXO_LOG_E(kTag, "Cannot remove %s", kJsAppInstallerStagingPath);
        return false;
    }
    if (!storage_simply_mkpath(storage_, kJsAppInstallerStagingPath)) {
        DAXO_LOG_E(kTag, "Cannot create %s", kJsAppInstallerStagingPath);
        return false;
    }
    return true;
}

JsAppInstallerError JsAppInstaller::unpack() {
    if (!clean_staging()) return JsAppInstallerErrorUnpack;
    const daxo::Owned<TarArchive, tar_archive_free> archive{tar_archive_alloc(storage_)};
    if (!tar_archive_open(archive, kJsAppInstallerPackagePath, TarOpenModeReadAuto)) {
        DAXO_LOG_E(kTag, "Cannot open %s", kJsAppInstallerPackagePath);
        return JsAppInstallerErrorUnpack;
    }
    if (!tar_archive_unpack_to(archive, kJsAppInstallerStagingPath, nullptr)) {
        DAXO_LOG_E(kTag, "Cannot unpack %s", kJsAppInstallerPackagePath);
        return JsAppInstallerErrorUnpack;
    }
    return JsAppInstallerErrorNone;
}

JsAppInstallerStageResult JsAppInstaller::find_candidate() {
    const OwnedFile dir{storage_};
    if (!storage_dir_open(dir, kJsAppInstallerStagingPath)) {
        storage_dir_close(dir);
        DAXO_LOG_E(kTag, "Cannot open %s", kJsAppInstallerStagingPath);
        return {JsAppInstallerErrorManifest};
    }
    FileInfo info;
    const std::unique_ptr<char[]> name{new char[kJsAppNameMax]};
    daxo::String path;
    OwnedApp app{js_app_alloc()};
    bool is_found = false;
    while (!is_found && storage_dir_read(dir, &info, name.get(), kJsAppNameMax)) {
        if (!file_info_is_dir(&info)) continue;
        path_concat(kJsAppInstallerStagingPath, name.get(), path);
        is_found = js_app_load_from_directory(app, path.c_str());
    }
    storage_dir_close(dir);
    if (!is_found) return {JsAppInstallerErrorManifest};

    DAXO_LOG_I(kTag, "Found app at %s", path.c_str());
    JsAppInfo app_info;
    daxo_check(js_app_get_info(app, &app_info));
    if (!web_server_is_api_version_compatible(&app_info.manifest.api_version)) {
        return {JsAppInstallerErrorApiVersion};
    }
    do {
        staged_install_key_ = daxo_hal_random_get();
    } while (staged_install_key_ == 0);
    daxo_string_set(staged_app_path_, path);
    JsApp* installed = js_app_registry_get_app(app_info.manifest.id);
    return {JsAppInstallerErrorNone, staged_install_key_, app.release(), installed};
}

JsAppInstallerStageResult JsAppInstaller::handle_stage() {
    forget_staged();
    JsAppInstallerStageResult result{unpack()};
    if (result.error == JsAppInstallerErrorNone) result = find_candidate();
    if (result.error != JsAppInstallerErrorNone) {
        DAXO_LOG_E(kTag, "Cannot find a valid application folder");
        // What a failed stage unpacked could fill the volume until the next one.
        clean_staging();
    }
    return result;
}

/// The volume ignores letter case and ids do not: "Foo" would land on an installed "foo" and take
/// over its data. What else the folder holds is no app, and may go.
bool JsAppInstaller::holds_another_app(const char* target, const char* id) {
    daxo::String manifest_path;
    path_concat(target, "appmeta/manifest.json", manifest_path);
    if (!storage_file_exists(storage_, manifest_path.c_str())) return false;
    const daxo::Owned<JsAppManifest, js_app_manifest_free> other{js_app_manifest_alloc()};
    JsAppManifestInfo other_info;
    if (!js_app_manifest_load_from_file(other, manifest_path.c_str()) ||
        !js_app_manifest_get_info(other, &other_info) || std::strcmp(other_info.id, id) == 0 ||
        strcasecmp(other_info.id, id) != 0 || !OwnedApp{js_app_registry_get_app(other_info.id)}) {
        return false;
    }
    DAXO_LOG_E(kTag, "Cannot install %s over the installed %s", id, other_info.id);
    return true;
}

// A rename is a copy and a removal, so the folder is copied under the note of what is pending: a
// cut then leaves the old version whole (no note yet) or the new one to be finished at the start.
JsAppInstallerError JsAppInstaller::move_into_place(const JsAppManifestInfo& manifest) {
    const daxo::String target{js_app_registry_get_app_path(manifest.id)};
    if (holds_another_app(target.c_str(), manifest.id)) return JsAppInstallerErrorInstall;
    const std::string pending = std::string(manifest.id) + "\n";
    if (!storage_simply_write_entire_file(storage_, kPendingPath, pending.data(), pending.size())) {
        DAXO_LOG_E(kTag, "Cannot write %s", kPendingPath);
        storage_simply_remove(storage_, kPendingPath);
        return JsAppInstallerErrorInstall;
    }
    const bool is_moved = replace_installed(staged_app_path_.c_str(), target.c_str(), manifest.id);
    // A failed move is not tried again at the next start: the card would refuse it again.
    storage_simply_remove(storage_, kPendingPath);
    return is_moved ? JsAppInstallerErrorNone : JsAppInstallerErrorInstall;
}

bool JsAppInstaller::replace_installed(const char* staged, const char* target, const char* id) {
    if (!storage_simply_remove_recursive(storage_, target)) {
        DAXO_LOG_E(kTag, "Cannot delete app with id = %s", id);
        return false;
    }
    storage_simply_mkpath(storage_, kJsAppUserAssetsFolder);
    if (storage_common_copy(storage_, staged, target) != FSE_OK) {
        DAXO_LOG_E(kTag, "Cannot move directory");
        storage_simply_remove_recursive(storage_, target);
        return false;
    }
    return true;
}

void JsAppInstaller::finish_pending() {
    char pending[kPendingMax + 1];
    const size_t size =
        storage_simply_read_entire_file(storage_, kPendingPath, pending, sizeof pending);
    if (size == 0 && !storage_file_exists(storage_, kPendingPath)) return;
    // A note cut short was written before the installed folder was touched.
    if (size >= 2 && pending[size - 1] == '\n') {
        pending[size - 1] = '\0';
        daxo::String staged;
        path_concat(kJsAppInstallerStagingPath, pending, staged);
        const daxo::String target{js_app_registry_get_app_path(pending)};
        const OwnedApp app{js_app_alloc()};
        if (target && js_app_load_from_directory(app, staged.c_str())) {
            DAXO_LOG_W(kTag, "Finishing the install of %s", pending);
            replace_installed(staged.c_str(), target.c_str(), pending);
        }
    }
    storage_simply_remove(storage_, kPendingPath);
    clean_staging();
}

JsAppInstallerError JsAppInstaller::handle_install(uint32_t key) {
    if (key == 0 || key != staged_install_key_) return JsAppInstallerErrorInstall;

    JsAppInstallerError error = JsAppInstallerErrorInstall;
    const OwnedApp app{js_app_alloc()};
    JsAppInfo info;
    if (js_app_load_from_directory(app, staged_app_path_.c_str()) && js_app_get_info(app, &info)) {
        error = move_into_place(info.manifest);
    }
    forget_staged();
    clean_staging();
    return error;
}

JsAppInstallerStageResult js_app_installer_stage(JsAppInstaller* installer) {
    daxo_check(installer);
    return installer->stage();
}

JsAppInstallerError js_app_installer_install(JsAppInstaller* installer, uint32_t install_key) {
    daxo_check(installer);
    return installer->install(install_key);
}

int32_t js_app_installer_srv(void*) {
    auto* installer = new JsAppInstaller;  // Services never end.
    installer->finish_pending();
    daxo_record_create(RECORD_JS_APP_INSTALLER, installer);
    installer->run();
    return 0;
}
