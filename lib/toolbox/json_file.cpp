#include "lib/toolbox/json_file.h"

#include <cstring>

#include "lib/storage_utils/whole_file.h"

namespace {

JsonFileStatus status_of(WholeFileStatus status) {
    switch (status) {
    case WholeFileStatus::Ok: return JsonFileStatus::Ok;
    case WholeFileStatus::CannotOpen: return JsonFileStatus::CannotOpen;
    case WholeFileStatus::Empty: return JsonFileStatus::Empty;
    case WholeFileStatus::TransferFailed: return JsonFileStatus::TransferFailed;
    case WholeFileStatus::TooLarge:
    case WholeFileStatus::Refused: break;
    }
    return JsonFileStatus::Invalid;
}

}  // namespace

JsonFileContent json_file_read(Storage* storage, const char* path, size_t max_depth,
                               FS_AccessMode access_mode, FS_OpenMode open_mode,
                               size_t max_text_size) {
    JsonDocument root;
    // A document cut short never parses.
    const auto parses = [&](std::string_view text) {
        return (root = json_parse(text, max_depth, max_text_size)) != nullptr;
    };
    const WholeFileStatus status =
        whole_file_read(storage, path, max_text_size, parses, access_mode, open_mode);
    if (status != WholeFileStatus::Ok) root.reset();
    return {status_of(status), std::move(root)};
}

JsonFileStatus json_file_write(Storage* storage, const char* path, const cJSON* root,
                               size_t max_text_size) {
    // Printed first, so that the file spends as little time as possible being rewritten.
    const JsonText text{cJSON_Print(root)};
    const size_t size = text ? strlen(text) : 0;
    if (size == 0 || size > max_text_size) return JsonFileStatus::Invalid;
    return status_of(whole_file_write(storage, path, {text, size}));
}
