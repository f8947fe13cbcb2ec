#include "lib/toolbox/json_file.h"

#include <cstring>
#include <string>

#include "lib/daxo/core/kernel.h"

namespace {

constexpr uint32_t kHolderPatienceMs = 2000;
constexpr uint32_t kHolderPollMs = 10;

/// The file's holder may be the web server, which in turn may be waiting for this very write.
bool open_for_writing(File* file, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode) {
    for (uint32_t waited_ms = 0;; waited_ms += kHolderPollMs) {
        if (storage_file_open(file, path, access_mode, open_mode | FSOM_NONBLOCKING)) return true;
        const bool is_held = storage_file_get_error(file) == FSE_ALREADY_OPEN;
        if (!is_held || waited_ms >= kHolderPatienceMs) return false;
        daxo_delay_ms(kHolderPollMs);
    }
}

}  // namespace

JsonFileContent json_file_read(Storage* storage, const char* path, FS_AccessMode access_mode,
                               FS_OpenMode open_mode) {
    const OwnedFile file{storage};
    // A mere reader waits without limit: giving up would have it replace a good file by defaults.
    const auto open = access_mode & FSAM_WRITE ? open_for_writing : storage_file_open;
    if (!open(file, path, access_mode, open_mode)) return {JsonFileStatus::CannotOpen};

    const uint64_t size = storage_file_size(file);
    if (size == 0) return {JsonFileStatus::Empty};
    if (size > kJsonMaxTextSize) return {JsonFileStatus::Invalid};

    std::string text(static_cast<size_t>(size), '\0');
    if (storage_file_read(file, text.data(), text.size()) != text.size()) {
        return {JsonFileStatus::TransferFailed};
    }
    JsonDocument root = json_parse(text);
    return {root ? JsonFileStatus::Ok : JsonFileStatus::Invalid, std::move(root)};
}

JsonFileStatus json_file_write(Storage* storage, const char* path, const cJSON* root) {
    // Printed first, so that the file spends as little time as possible truncated.
    const JsonText text{cJSON_Print(root)};
    const size_t size = text ? strlen(text) : 0;
    if (size == 0 || size > kJsonMaxTextSize) return JsonFileStatus::Invalid;

    const OwnedFile file{storage};
    if (!open_for_writing(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS))
        return JsonFileStatus::CannotOpen;
    const bool is_written =
        storage_file_write(file, text, size) == size && storage_file_close(file);
    return is_written ? JsonFileStatus::Ok : JsonFileStatus::TransferFailed;
}
