// The conveniences that need no more than a few requests.

#include <algorithm>
#include <cstring>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kTextPieceSize = 128;

}  // namespace

bool file_info_is_dir(const FileInfo* info) {
    daxo_check(info);
    return info->flags & FSF_DIRECTORY;
}

bool storage_common_exists(Storage* storage, const char* path) {
    return storage_common_stat(storage, path, nullptr) == FSE_OK;
}

bool storage_file_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && !file_info_is_dir(&info);
}

bool storage_dir_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && file_info_is_dir(&info);
}

bool storage_simply_remove(Storage* storage, const char* path) {
    const FS_Error error = storage_common_remove(storage, path);
    return error == FSE_OK || error == FSE_NOT_EXIST;
}

bool storage_simply_mkdir(Storage* storage, const char* path) {
    const FS_Error error = storage_common_mkdir(storage, path);
    return error == FSE_OK || error == FSE_EXIST;
}

bool storage_simply_mkpath(Storage* storage, const char* path) {
    if (storage_simply_mkdir(storage, path)) return true;

    const std::string_view whole = path;
    const daxo::String above;
    for (size_t end = whole.find('/', 1); end != whole.npos; end = whole.find('/', end + 1)) {
        daxo_string_set_strn(above, path, end);
        if (!storage_simply_mkdir(storage, above.c_str())) return false;
    }
    return storage_simply_mkdir(storage, path);
}

size_t storage_simply_read_entire_file(Storage* storage, const char* path, void* buffer,
                                       size_t buf_sz) {
    daxo_check(storage && path && buffer);
    if (buf_sz == 0) return 0;
    memset(buffer, 0, buf_sz);
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) return 0;
    return storage_file_read(file, buffer, buf_sz - 1);
}

DaxoString* storage_simply_read_entire_file_to_string(Storage* storage, const char* path,
                                                      size_t size_limit) {
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) return nullptr;

    DaxoString* text = daxo_string_alloc();
    char piece[kTextPieceSize + 1];
    for (size_t left = std::min<uint64_t>(size_limit, storage_file_size(file)); left > 0;) {
        const size_t wanted = std::min(left, kTextPieceSize);
        const size_t read = storage_file_read(file, piece, wanted);
        piece[read] = '\0';
        daxo_string_cat_str(text, piece);
        if (read < wanted) break;
        left -= read;
    }
    return text;
}

bool storage_simply_write_entire_file(Storage* storage, const char* path, const void* buffer,
                                      size_t length) {
    const OwnedFile file{storage};
    return storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS) && length > 0 &&
           storage_file_write(file, buffer, length) == length && storage_file_close(file);
}

void storage_get_next_filename(Storage* storage, const char* dirname, const char* filename,
                               const char* fileextension, DaxoString* nextfilename,
                               uint8_t max_len) {
    daxo_check(dirname && filename && fileextension && nextfilename);
    const daxo::String path{daxo_string_alloc_printf("%s/%s%s", dirname, filename, fileextension)};
    int number = 0;
    while (storage_common_exists(storage, path.c_str())) {
        daxo_string_printf(path, "%s/%s%d%s", dirname, filename, ++number, fileextension);
    }

    const bool numbered = number > 0 && max_len > strlen(filename);
    daxo_string_set_str(nextfilename, filename);
    if (numbered) daxo_string_cat_printf(nextfilename, "%d", number);
}
