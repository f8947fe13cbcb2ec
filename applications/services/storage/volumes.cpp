#include "applications/services/storage/volumes.h"

#include <algorithm>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"

namespace storage {
namespace {

constexpr char kTag[] = "Storage";
constexpr uint64_t kMebibyte = 1024 * 1024;

constexpr uint64_t kMaxBackupBytes = 513 * kMebibyte - 1;

// FatFs creates and empties files in these modes even for one who only asks to read.
constexpr FS_OpenMode kCreatingModes =
    FSOM_OPEN_ALWAYS | FSOM_OPEN_APPEND | FSOM_CREATE_NEW | FSOM_CREATE_ALWAYS;

const char* status_text(const Volume& volume) {
    return storage_data_status_text(volume.fat.status());
}

}  // namespace

void Volume::stamp() {
    timestamp = daxo_hal_rtc_get_timestamp();
}

FS_Error Volume::begin_change() {
    if (read_only) return FSE_DENIED;
    stamp();
    return FSE_OK;
}

bool Volume::is_held(const PathKey& key, FS_AccessMode access_mode) const {
    return std::ranges::any_of(holdings, [&](const Holding& holding) {
        const bool both_read = holding.access_mode == FSAM_READ && access_mode == FSAM_READ;
        return !both_read && holding.key == key;
    });
}

void Volumes::start() {
    if (daxo_hal_sdmmc_init_card() != DaxoHalSdErrorNone) {
        DAXO_LOG_E(kTag, "Storage bsp init failed: %d", 1);
        return;
    }
    if (!mount_backup()) return;

    Volume& external = volumes_[ST_EXT];
    if (external.fat.mount() != FSE_OK) {
        DAXO_LOG_E(kTag, "External mount failed: %s", status_text(external));
    }
}

bool Volumes::mount_backup() {
    Volume& backup = volumes_[ST_BKP];
    if (backup.fat.mount() != FSE_OK) {
        DAXO_LOG_E(kTag, "Backup mount failed: %s", status_text(backup));
        return false;
    }

    uint64_t total_bytes = 0;
    if (backup.fat.space(&total_bytes, nullptr) != FSE_OK) {
        DAXO_LOG_E(kTag, "Backup check failed: %s", status_text(backup));
    } else if (total_bytes > kMaxBackupBytes) {
        DAXO_LOG_E(kTag, "Backup partition is too big, probably old partition table, size: %lluMiB",
                   static_cast<unsigned long long>(total_bytes / kMebibyte));
    } else {
        backup.read_only = true;
        return true;
    }
    backup.fat.unmount();
    return false;
}

FS_Error Volumes::locate(ClientPath path, ResolvedPath& resolved) {
    resolved.assign(path);
    if (resolved.volume() == ST_MAX) return FSE_INVALID_NAME;
    FatVolume& fat = volumes_[resolved.volume()].fat;
    if (fat.status() != StorageStatusOK) return FSE_NOT_READY;
    if (fat.may_have_short_name(resolved.on_volume())) {
        resolved.make_key(fat.with_long_names(resolved.on_volume()));
    }
    return FSE_OK;
}

FS_Error Volumes::status(ClientPath path) {
    if (const FS_Error error = locate(path)) return error;
    return volume().fat.answers() ? FSE_OK : FSE_NOT_READY;
}

FS_Error Volumes::locate_with_folders(ClientPath path) {
    if (const FS_Error error = locate(path)) return error;
    if (!path_.is_in_data_folder()) return FSE_OK;

    const std::string_view folder = path_.data_folder();
    if (volume().fat.stat(folder, nullptr) != FSE_OK && volume().begin_change() == FSE_OK) {
        // What goes wrong here shows in the request itself.
        volume().fat.mkdir(folder.substr(0, folder.rfind('/')));
        volume().fat.mkdir(folder);
    }
    return FSE_OK;
}

Holding& Volumes::hold(FS_AccessMode access_mode) {
    return volume().holdings.emplace_front(volume(), path_.key(), access_mode);
}

FS_Error Volumes::open_file(Holding*& holding, ClientPath path, FS_AccessMode access_mode,
                            FS_OpenMode open_mode) {
    if (const FS_Error error = locate_with_folders(path)) return error;

    // Emptying a file is writing it, as far as its other holders are concerned.
    const FS_AccessMode claim = open_mode & FSOM_CREATE_ALWAYS ? FSAM_WRITE : access_mode;
    if (volume().is_held(path_.key(), claim)) return FSE_ALREADY_OPEN;

    if (access_mode & FSAM_WRITE || open_mode & kCreatingModes) {
        if (const FS_Error error = volume().begin_change()) return error;
    }
    holding = &hold(claim);
    return holding->object.emplace<FatFile>().open(volume().fat.with_drive(path_.on_volume()),
                                                   access_mode, open_mode);
}

FS_Error Volumes::open_directory(Holding*& holding, ClientPath path) {
    if (const FS_Error error = locate_with_folders(path)) return error;
    if (volume().is_held(path_.key())) return FSE_ALREADY_OPEN;

    holding = &hold({});
    return holding->object.emplace<FatDirectory>().open(volume().fat.with_drive(path_.on_volume()));
}

FS_Error Volumes::close(Holding*& holding) {
    Holding* closed = std::exchange(holding, nullptr);
    const bool was_file = std::holds_alternative<FatFile>(closed->object);
    const FS_Error error = std::visit([](auto& object) { return object.close(); }, closed->object);
    closed->volume.holdings.remove_if([=](const Holding& other) { return &other == closed; });
    events_.publish({was_file ? StorageEventTypeFileClose : StorageEventTypeDirClose});
    return error;
}

FS_Error Volumes::timestamp(ClientPath path, uint32_t& timestamp) {
    if (const FS_Error error = locate(path)) return error;
    timestamp = volume().timestamp;
    return FSE_OK;
}

FS_Error Volumes::stat(ClientPath path, FileInfo* info) {
    if (const FS_Error error = locate(path)) return error;
    return volume().fat.stat(path_.on_volume(), info);
}

FS_Error Volumes::remove(ClientPath path) {
    if (const FS_Error error = locate(path)) return error;
    if (volume().is_held(path_.key())) return FSE_ALREADY_OPEN;
    if (const FS_Error error = volume().begin_change()) return error;
    return volume().fat.remove(path_.on_volume());
}

FS_Error Volumes::mkdir(ClientPath path) {
    if (const FS_Error error = locate_with_folders(path)) return error;
    if (path_.key().empty()) return FSE_EXIST;
    if (const FS_Error error = volume().begin_change()) return error;
    return volume().fat.mkdir(path_.on_volume());
}

void Volumes::resolve_alias(ClientPath path, DaxoString* resolved) {
    locate_with_folders(path);
    daxo_string_set_str(resolved, path_.text().c_str());
}

Volumes::Relation Volumes::relate(ClientPath first, ClientPath second) {
    ResolvedPath other;
    if (locate(first) != FSE_OK || locate(second, other) != FSE_OK) return Relation::Unrelated;
    if (other.volume() != path_.volume()) return Relation::Unrelated;
    if (other.key() == path_.key()) return Relation::Same;
    return path_.contains(other) ? Relation::Contains : Relation::Unrelated;
}

FS_Error Volumes::space(ClientPath path, uint64_t* total_bytes, uint64_t* free_bytes,
                        bool& read_only) {
    if (const FS_Error error = locate(path)) return error;
    read_only = volume().read_only;
    return volume().fat.space(total_bytes, free_bytes);
}

FS_Error Volumes::info(ClientPath path, SDInfo& info) {
    if (const FS_Error error = locate(path)) return error;
    const FS_Error error = volume().fat.info(info);
    volume().stamp();
    return error;
}

FS_Error Volumes::format(ClientPath path) {
    // A volume that does not mount is the one that needs this most.
    if (locate(path) == FSE_INVALID_NAME) return FSE_INVALID_NAME;
    if (volume().read_only) return FSE_DENIED;
    const FS_Error error = volume().fat.format();
    volume().stamp();
    return error;
}

FS_Error Volumes::make_partitions(ClientPath path) {
    if (std::string_view(path.text) != "/") return FSE_INVALID_NAME;
    if (std::ranges::any_of(volumes_, &Volume::read_only)) return FSE_DENIED;
    const FS_Error error = repartition();
    std::ranges::for_each(volumes_, &Volume::stamp);
    return error;
}

void Volumes::forget_long_paths() {
    path_.forget_long_path();
    for (Volume& volume : volumes_) volume.fat.forget_long_path();
}

void Volumes::sync_all() {
    for (Volume& volume : volumes_) {
        for (Holding& holding : volume.holdings) {
            if (holding.access_mode & FSAM_WRITE && volume.begin_change() == FSE_OK) {
                std::get<FatFile>(holding.object).sync();
            }
        }
    }
}

}  // namespace storage
