// An installation from a URL, on the thread "UpdateInstall", inside a session that its caller
// started and that it ends.

#include "applications/system/updater/service.h"

namespace {

constexpr auto& kTag = kUpdaterTag;
constexpr uint32_t kInstallStackSize = 2048;

}  // namespace

void Updater::start_install(const char* url, const char* sha256, bool is_autoupdate) {
    daxo_string_set_str(install_url, url);
    daxo_string_set_str(install_sha256, sha256 ? sha256 : "");
    install_is_autoupdate = is_autoupdate;
    daxo::start_detached(
        "UpdateInstall", kInstallStackSize,
        [](void* self) { return static_cast<Updater*>(self)->install(); }, this);
}

int32_t Updater::install() {
    const daxo::Finally end_session{[this] { updater_session_stop(this); }};
    if (updater_download(this, install_url.c_str(), nullptr, true) != UpdaterStatusOk) return 0;
    if (daxo_string_size(install_sha256) != 0 &&
        updater_verify_bundle_sha(this, nullptr, install_sha256.c_str(), true) != UpdaterStatusOk) {
        return 0;
    }
    if (updater_unpack(this, nullptr, nullptr, nullptr, true) != UpdaterStatusOk) return 0;
    if (updater_installation_prepare(this, nullptr, true) != UpdaterStatusOk) return 0;
    if (install_is_autoupdate && is_paused()) {
        DAXO_LOG_I(kTag, "Autoupdate: installation aborted, paused by user");
        return 0;
    }
    updater_installation_apply(this, true);
    return 0;
}
