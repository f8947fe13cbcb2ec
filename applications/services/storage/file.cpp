// The client's side of a handle.

#include <algorithm>
#include <functional>

#include "applications/services/storage/service.h"
#include "targets/k21/chip/memory_map.h"

using storage::ClientPath;
using storage::FatDirectory;
using storage::FatFile;
using storage::Holding;
using storage::Volumes;

enum FileType : uint8_t { FileTypeClosed, FileTypeOpenDir, FileTypeOpenFile };

/// The storage thread changes a handle only while the handle's owner waits for it.
struct File {
    Storage* storage;
    Holding* holding = nullptr;
    FileType type = FileTypeClosed;
    FS_Error error_id = FSE_OK;
};

namespace {

constexpr char kTag[] = "StorageApi";

/// Longer transfers are split, so that other clients get their turn.
constexpr size_t kMaxRequestBytes = 65535;

void* ram_offset(const void* address) {
    return reinterpret_cast<void*>(address ? reinterpret_cast<uintptr_t>(address) - SRAM_BASE : 0);
}

const char* kind_of(FileType type) {
    return type == FileTypeOpenDir ? "Dir" : "File";
}

/// Runs `operation` on the storage thread, and keeps its outcome in the handle.
template <typename Operation>
bool request(File* file, Operation&& operation) {
    daxo_check(file);
    file->error_id = file->storage->ask(operation);
    return file->error_id == FSE_OK;
}

/// The same for an operation on the `FatFile` or `FatDirectory` that the handle must hold.
template <typename Object, typename Operation>
bool request_on(File* file, Operation&& operation) {
    return request(file, [&](Volumes&) {
        Object* object = file->holding ? std::get_if<Object>(&file->holding->object) : nullptr;
        return object ? operation(*object) : FSE_INVALID_PARAMETER;
    });
}

template <typename Operation>
bool request_change(File* file, Operation&& operation) {
    return request_on<FatFile>(file, [&](FatFile& object) {
        const FS_Error error = file->holding->volume.begin_change();
        return error ? error : operation(object);
    });
}

/// What `getter` says of the open file, or else 0.
template <typename Getter>
uint64_t query(File* file, Getter&& getter) {
    uint64_t value = 0;
    request_on<FatFile>(file, [&](FatFile& object) {
        value = std::invoke(getter, object);
        return FSE_OK;
    });
    return value;
}

/// Calls `move(piece, moved)` for one piece of `bytes` after the other, until one comes short.
template <typename Byte, typename Move>
size_t transfer(std::span<Byte> bytes, Move&& move) {
    size_t total = 0;
    while (total < bytes.size()) {
        const auto piece = bytes.subspan(total, std::min(bytes.size() - total, kMaxRequestBytes));
        size_t moved = 0;
        const bool succeeded = move(piece, moved);
        total += moved;
        if (!succeeded || moved < piece.size()) break;
    }
    return total;
}

/// Notes every close from its construction on.
class CloseWatch {
public:
    explicit CloseWatch(Storage* storage)
        : subscription_(storage->events(), daxo::bind<&CloseWatch::on_event>(this)) {}

    void wait() { closed_.acquire(); }

private:
    void on_event(const StorageEvent& event) {
        if (event.type == StorageEventTypeFileClose || event.type == StorageEventTypeDirClose) {
            closed_.release();
        }
    }

    daxo::Semaphore closed_;
    daxo::Subscription<StorageEvent> subscription_;
};

bool close(File* file) {
    daxo_check(file);
    const FileType type = file->type;
    void* const id = ram_offset(file->holding);
    const bool closed = request(file, [&](Volumes& volumes) {
        if (!file->holding) return FSE_INVALID_PARAMETER;
        file->type = FileTypeClosed;
        return volumes.close(file->holding);
    });
    DAXO_LOG_T(kTag, "%s %p - %p closed", kind_of(type), ram_offset(file), id);
    return closed;
}

template <typename Attempt>
bool open(File* file, FileType type, const char* path, bool blocking, Attempt&& attempt) {
    daxo_check(file);
    // A holding without a handle could never be closed.
    if (file->holding) close(file);
    file->type = type;

    const auto is_refused = [&] {
        return !request(file, attempt) && file->error_id == FSE_ALREADY_OPEN;
    };
    if (is_refused() && blocking) {
        // The holder may have closed before the watch began, so try again before the first wait.
        CloseWatch watch{file->storage};
        while (is_refused()) watch.wait();
    }
    DAXO_LOG_T(kTag, "%s %p - %p open (%s)", kind_of(type), ram_offset(file),
               ram_offset(file->holding), path);
    return file->error_id == FSE_OK;
}

}  // namespace

File* storage_file_alloc(Storage* storage) {
    daxo_check(storage);
    auto* file = new File{storage};
    DAXO_LOG_T(kTag, "File/Dir %p alloc", ram_offset(file));
    return file;
}

void storage_file_free(File* file) {
    if (storage_file_is_open(file)) close(file);
    DAXO_LOG_T(kTag, "File/Dir %p free", ram_offset(file));
    delete file;
}

bool storage_file_is_open(File* file) {
    daxo_check(file);
    return file->type != FileTypeClosed;
}

bool storage_file_is_dir(File* file) {
    daxo_check(file);
    return file->type == FileTypeOpenDir;
}

FS_Error storage_file_get_error(File* file) {
    daxo_check(file);
    return file->error_id;
}

const char* storage_file_get_error_desc(File* file) {
    return storage_error_get_desc(storage_file_get_error(file));
}

bool storage_file_open(File* file, const char* path, FS_AccessMode access_mode,
                       FS_OpenMode open_mode) {
    const ClientPath client_path = storage::of_caller(path);
    const bool blocking = !(open_mode & FSOM_NONBLOCKING);
    return open(file, FileTypeOpenFile, path, blocking, [&](Volumes& volumes) {
        return volumes.open_file(file->holding, client_path, access_mode, open_mode);
    });
}

bool storage_file_close(File* file) {
    return close(file);
}

size_t storage_file_read(File* file, void* buff, size_t to_read) {
    daxo_check(file);
    const std::span buffer{static_cast<uint8_t*>(buff), to_read};
    return transfer(buffer, [&](auto piece, size_t& moved) {
        return request_on<FatFile>(file, [&](FatFile& open) { return open.read(piece, moved); });
    });
}

size_t storage_file_write(File* file, const void* buff, size_t to_write) {
    daxo_check(file);
    const std::span data{static_cast<const uint8_t*>(buff), to_write};
    return transfer(data, [&](auto piece, size_t& moved) {
        return request_change(file, [&](FatFile& open) { return open.write(piece, moved); });
    });
}

bool storage_file_seek(File* file, uint32_t offset, bool from_start) {
    return request_on<FatFile>(
        file, [=](FatFile& open) { return open.seek(from_start ? offset : open.tell() + offset); });
}

uint64_t storage_file_tell(File* file) {
    return query(file, &FatFile::tell);
}

bool storage_file_truncate(File* file) {
    return request_change(file, [](FatFile& open) { return open.truncate(); });
}

uint64_t storage_file_size(File* file) {
    return query(file, &FatFile::size);
}

bool storage_file_eof(File* file) {
    return query(file, [](FatFile& open) { return open.tell() == open.size(); });
}

bool storage_dir_open(File* file, const char* path) {
    const ClientPath client_path = storage::of_caller(path);
    return open(file, FileTypeOpenDir, path, true, [&](Volumes& volumes) {
        return volumes.open_directory(file->holding, client_path);
    });
}

bool storage_dir_close(File* file) {
    return close(file);
}

bool storage_dir_read(File* file, FileInfo* fileinfo, char* name, uint16_t name_length) {
    const std::span<char> buffer{name, name ? name_length : size_t{0}};
    return request_on<FatDirectory>(
        file, [&](FatDirectory& open) { return open.read(fileinfo, buffer); });
}
