#include "applications/system/updater/boot/boot_to_update.h"

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "applications/system/updater/boot/stage_start.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/update_lib/update_config.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/fatfs/fatfs.h"

namespace {

/// How the pointer names the volumes, and how FatFs does.
struct VolumeName {
    std::string_view path;
    const char* drive;
};
constexpr std::array<VolumeName, 2> kVolumeNames = {{{"/ext", "1:/"}, {"/bkp", "0:/"}}};

constexpr char kPointerPath[] = "1:/.sys_update.txt";

using Buffer = daxo::Owned<uint8_t, free>;

/// Both volumes, mounted for as long as this lives. "0:/" is "/bkp", "1:/" is "/ext".
class Volumes : daxo::Pinned {
public:
    bool mount() {
        for (Volume& volume : volumes_) {
            volume.fs = new FATFS;
            if (!fatfs_init(volume.drive, 0)) return false;
            if (f_mount(volume.fs, volume.drive, 1) != FR_OK) return false;
            volume.mounted = true;
            DWORD free_clusters;
            FATFS* fs;
            if (f_getfree(volume.drive, &free_clusters, &fs) != FR_OK) return false;
        }
        return true;
    }

    ~Volumes() {
        for (Volume& volume : volumes_) {
            if (volume.mounted) f_mount(nullptr, volume.drive, 0);
            delete volume.fs;
        }
    }

private:
    struct Volume {
        FATFS* fs = nullptr;
        char drive[4] = {};
        bool mounted = false;
    };
    std::array<Volume, 2> volumes_;
};

/// A whole file of 1 to `limit` bytes, if the heap has room for it. Null otherwise.
Buffer read_file(const char* path, size_t limit, size_t* size) {
    const auto file = std::make_unique<FIL>();
    if (f_open(file.get(), path, FA_READ) != FR_OK) return {};
    const daxo::Finally close{[&file] { f_close(file.get()); }};

    const FSIZE_t length = f_size(file.get());
    if (length == 0 || length > limit || !memmgr_can_allocate(length)) return {};
    Buffer content{static_cast<uint8_t*>(malloc(length))};
    UINT read = 0;
    if (f_read(file.get(), content, length, &read) != FR_OK || read != length) return {};
    *size = length;
    return content;
}

/// The manifest's path as FatFs names it. The prefix's slash stays, and FatFs reads "1://a" as
/// "1:/a".
bool read_pointer(daxo::String& manifest_path) {
    size_t size = 0;
    const Buffer pointer = read_file(kPointerPath, kUpdatePointerMaxLength, &size);
    if (!pointer) return false;
    const std::string_view path{reinterpret_cast<const char*>(pointer.get()), size};
    for (const VolumeName& volume : kVolumeNames) {
        if (!path.starts_with(volume.path)) continue;
        const std::string_view rest = path.substr(volume.path.size());
        const daxo::String tail;
        daxo_string_set_strn(tail, rest.data(), rest.size());
        daxo_string_set_str(manifest_path, volume.drive);
        daxo_string_cat(manifest_path, tail);
        return true;
    }
    daxo_string_set_strn(manifest_path, path.data(), path.size());
    return true;
}

bool load_manifest(const char* path, UpdateManifest* manifest) {
    size_t size = 0;
    const Buffer text = read_file(path, kUpdateBootManifestMaxSize, &size);
    if (!text) return false;
    if (!updater_manifest_init_from_memory(manifest, reinterpret_cast<const char*>(text.get()),
                                           size)) {
        return false;
    }
    const daxo::String folder;
    path_extract_dirname(path, folder);
    updater_manifest_prefix_paths(manifest, folder.c_str());
    return true;
}

Buffer load_stage(const UpdateManifest* manifest, size_t* size) {
    const char* path = updater_manifest_get_path(manifest, UpdateManifestPathStage);
    if (path[0] == '\0') return {};
    Buffer stage = read_file(path, kUpdateStageMaxSize, size);
    if (!stage) return {};
    if (crc32_calc_buffer(0, stage, *size) != updater_manifest_get_updater_stage_crc32(manifest)) {
        return {};
    }
    return stage;
}

/// What reading the stage needs of the chip beyond the early start: the clock that the card runs
/// on, the interrupts that end its transfers, and the card.
bool start_card() {
    daxo_hal_clock_init();
    // Nothing here may wake the kernel.
    SYSTICK->CTRL.clear(SYSTICK_CTRL_TICKINT);
    daxo_hal_interrupt_init();
    daxo_hal_sdmmc_init(false);
    return daxo_hal_sdmmc_init_card() == DaxoHalSdErrorNone;
}

}  // namespace

void platform_boot_to_update() {
    if (!start_card()) return;
    Volumes volumes;
    if (!volumes.mount()) return;

    daxo::String manifest_path;
    if (!read_pointer(manifest_path)) return;
    const daxo::Owned<UpdateManifest, updater_manifest_free> manifest{updater_manifest_alloc()};
    if (!load_manifest(manifest_path.c_str(), manifest)) return;

    size_t size = 0;
    const Buffer stage = load_stage(manifest, &size);
    if (!stage) return;
    boot_start_stage({stage.get(), size});
}
