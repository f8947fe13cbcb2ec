#include "lib/toolbox/tar/packer.h"

#include <utility>
#include <vector>

#include "lib/daxo/daxo.h"

namespace tar {
namespace {

constexpr uint16_t kNameBufferSize = 255;

bool open_with_retries(File* file, const char* path) {
    for (int attempts_left = kOpenAttempts; attempts_left-- > 0;) {
        if (storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) return true;
        DAXO_LOG_W(kTag, "Failed to open '%s', reties: %d", path, attempts_left);
        storage_file_close(file);
        daxo_delay_ms(kOpenRetryDelayMs);
    }
    return false;
}

/// A folder that is being added. A list of these stands in for recursion, to spare the stack.
struct OpenFolder {
    OwnedFile handle;
    std::string path;
    std::string prefix;
};

bool enter(std::vector<OpenFolder>& folders, Storage* storage, std::string path,
           std::string prefix) {
    DAXO_LOG_I(kTag, "Backing up '%s', '%s'", path.c_str(), prefix.c_str());
    OwnedFile handle{storage};
    if (!storage_dir_open(handle, path.c_str())) return false;
    folders.push_back({std::move(handle), std::move(path), std::move(prefix)});
    return true;
}

}  // namespace

bool Packer::write(const void* data, size_t size) {
    is_broken_ = is_broken_ || storage_file_write(archive_.handle, data, size) != size;
    return !is_broken_;
}

bool Packer::write_zeros(size_t count) {
    static constexpr uint8_t kZeros[kRecordSize] = {};
    return write(kZeros, count);
}

bool Packer::begin_entry(std::string_view name, uint64_t size, char type) {
    if (data_left_ > 0 || padding_left_ > 0 || size > INT32_MAX) return false;
    if (!header_.encode(name, static_cast<uint32_t>(size), type)) return false;
    data_left_ = static_cast<size_t>(size);
    padding_left_ = padding_after(size);
    return write(&header_, sizeof(header_));
}

bool Packer::add_data(std::span<const uint8_t> data) {
    if (data.size() > data_left_) return false;
    data_left_ -= data.size();
    return write(data.data(), data.size());
}

bool Packer::end_entry() {
    return data_left_ == 0 && write_zeros(std::exchange(padding_left_, 0));
}

bool Packer::finish() {
    return end_entry() && write_zeros(kRecordSize) && write_zeros(kRecordSize) &&
           storage_file_close(archive_.handle);
}

bool Packer::add_file(const char* path, std::string_view name, uint64_t size) {
    if (archive_.is_at(path)) return false;
    const OwnedFile file{archive_.storage};
    if (!open_with_retries(file, path) || !begin_entry(name, size, kTypeFile)) return false;

    std::vector<uint8_t> buffer(kCopyBufferSize);
    while (const size_t count = storage_file_read(file, buffer.data(), buffer.size())) {
        if (!add_data({buffer.data(), count})) return false;
    }
    return storage_file_get_error(file) == FSE_OK && end_entry();
}

bool Packer::add_folder(const char* path, const char* prefix) {
    std::vector<OpenFolder> folders;
    if (!enter(folders, archive_.storage, path, prefix)) return false;

    std::vector<char> name(kNameBufferSize);
    while (!folders.empty()) {
        const OpenFolder& folder = folders.back();
        FileInfo info;
        if (!storage_dir_read(folder.handle, &info, name.data(), kNameBufferSize)) {
            if (storage_file_get_error(folder.handle) != FSE_NOT_EXIST) return false;
            folders.pop_back();
            continue;
        }

        std::string entry_path = folder.path + '/' + name.data();
        std::string entry_name = folder.prefix + (folder.prefix.empty() ? "" : "/") + name.data();
        const bool is_added =
            file_info_is_dir(&info)
                ? begin_entry(entry_name, 0, kTypeDirectory) &&
                      enter(folders, archive_.storage, std::move(entry_path), std::move(entry_name))
                : add_file(entry_path.c_str(), entry_name, info.size);
        if (!is_added) return false;
    }
    return true;
}

}  // namespace tar
