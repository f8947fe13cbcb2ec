#include "applications/system/updater/rps_version.h"

#include <cstring>

#include "applications/services/sl_info/sl_info.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/formatters/sl_rps.h"

namespace {

constexpr uint32_t kFwVersionOffset = 12;
constexpr uint32_t kExtFwVersionOffset = 44;

bool read_at(File* file, uint32_t offset, void* group) {
    return storage_file_seek(file, offset, true) && storage_file_read(file, group, 4) == 4;
}

}  // namespace

bool updater_rps_read_version(File* file, UpdaterRpsFwVersion* version,
                              UpdaterRpsExtFwVersion* ext_version) {
    daxo_check(file && version && ext_version);
    return read_at(file, kFwVersionOffset, version) &&
           read_at(file, kExtFwVersionOffset, ext_version);
}

bool nwp_get_active_version(const char** active_version) {
    daxo_check(active_version);
    const daxo::Record<SlInfo> info{RECORD_SL_INFO};
    return sl_info_get_value(info, "sl_nwp_firmware", active_version) == SlInfoStatusOk;
}

bool updater_nwp_session_is_current_version(const char* nwp_rps_path) {
    daxo_check(nwp_rps_path);
    const char* running = nullptr;
    if (!nwp_get_active_version(&running)) return true;

    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    UpdaterRpsFwVersion version;
    UpdaterRpsExtFwVersion ext;
    if (!storage_file_open(file, nwp_rps_path, FSAM_READ, FSOM_OPEN_EXISTING) ||
        !updater_rps_read_version(file, &version, &ext)) {
        return true;
    }
    const SlRpsNwpVersion image = {
        .major = version.major,
        .minor = version.minor,
        .patch = ext.patch,
        .build = version.build,
        .security = version.security,
        .rom_id = ext.rom_id,
        .chip_id = ext.chip_id,
        .customer_id = ext.customer_id,
    };
    const daxo::String text;
    sl_rps_format_nwp_version(text, &image);
    return strcmp(text.c_str(), running) != 0;
}
