#include <span>

#include "applications/services/storage/fat.h"
#include "applications/services/storage/storage.h"

namespace {

constexpr const char* kErrorTexts[] = {
    "OK",
    "filesystem not ready",
    "file/dir already exist",
    "file/dir not exist",
    "invalid parameter",
    "access denied",
    "invalid name/path",
    "internal error",
    "function not implemented",
    "file is already open",
};

constexpr const char* kStatusTexts[] = {
    "ok", "not ready", "not mounted", "no filesystem", "not accessible", "internal",
};

constexpr const char* kFsTypeTexts[] = {"UNKNOWN", "FAT12", "FAT16", "FAT32", "EXFAT"};

const char* text_at(std::span<const char* const> texts, size_t index, const char* otherwise) {
    return index < texts.size() ? texts[index] : otherwise;
}

}  // namespace

const char* filesystem_api_error_get_desc(FS_Error error) {
    return text_at(kErrorTexts, error, "unknown error");
}

const char* storage_error_get_desc(FS_Error error) {
    return filesystem_api_error_get_desc(error);
}

const char* storage_data_status_text(StorageStatus status) {
    return text_at(kStatusTexts, status, "unknown");
}

const char* sd_api_get_fs_type_text(SDFsType fs_type) {
    return text_at(kFsTypeTexts, fs_type, kFsTypeTexts[FST_UNKNOWN]);
}
