#include "lib/toolbox/tar/unpacker.h"

#include <algorithm>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

namespace tar {
namespace {

/// Joining paths trims white space, which would turn " .." into "..".
bool leads_to_parent(std::string_view component) {
    constexpr std::string_view kSpaces = " \n\r\t";
    const size_t first = component.find_first_not_of(kSpaces);
    return first != component.npos &&
           component.substr(first, component.find_last_not_of(kSpaces) - first + 1) == "..";
}

/// Where an entry goes, or nothing when its name could lead out of `destination`.
std::optional<daxo::String> place_within(const char* destination, std::string_view name) {
    std::string relative;
    while (!name.empty()) {
        // The file system takes a backslash for a separator too.
        const std::string_view component = name.substr(0, name.find_first_of("/\\"));
        name.remove_prefix(std::min(component.size() + 1, name.size()));
        if (leads_to_parent(component)) return std::nullopt;
        if (!component.empty() && component != ".") relative.append(component).push_back('/');
    }
    daxo::String path;
    path_concat(destination, relative.c_str(), path);
    path_cleanup(path);
    return path;
}

}  // namespace

bool Unpacker::run() {
    DAXO_LOG_I(kTag, "Restoring '%s'", destination_);
    for (uint64_t offset = 0;;) {
        const auto& header = *reinterpret_cast<const Header*>(buffer_.data());
        if (!source_.seek(static_cast<uint32_t>(offset)) ||
            !source_.read({buffer_.data(), kRecordSize})) {
            return false;
        }
        if (header.is_end()) return source_.verify_rest();

        const std::optional<Entry> entry = header.decode();
        if (!entry) return false;
        offset += kRecordSize + entry->size + padding_after(entry->size);
        if (offset > UINT32_MAX || !extract(*entry)) return false;
    }
}

bool Unpacker::extract(const Entry& entry) {
    const char* name = entry.name.c_str();
    const bool is_directory = entry.type == kTypeDirectory;
    if (filter_.callback && !filter_.callback(name, is_directory, filter_.context)) {
        DAXO_LOG_W(kTag, "filter: skipping entry \"%s\"", name);
        return true;
    }
    if (is_directory) return extract_directory(entry);
    if (entry.type == kTypeFile) return extract_file(entry);
    DAXO_LOG_W(kTag, "not extracting unsupported type \"%s\"", name);
    return true;
}

bool Unpacker::extract_directory(const Entry& entry) {
    if (entry.name == "/") return true;
    const auto path = place_within(destination_, entry.name);
    return path && storage_simply_mkpath(archive_.storage, path->c_str());
}

bool Unpacker::extract_file(const Entry& entry) {
    const auto size = static_cast<size_t>(entry.size);
    DAXO_LOG_D(kTag, "Extracting %zu bytes to '%s'", size, entry.name.c_str());

    const daxo::String name{entry.name.c_str()};
    if (converter_) converter_(name);
    const auto place = place_within(destination_, name.c_str());
    if (!place) return false;
    const char* path = place->c_str();
    if (archive_.is_at(path)) return false;

    const OwnedFile file{archive_.storage};
    return create(file, path) && copy_data(file, size) && storage_file_close(file);
}

bool Unpacker::create(File* file, const char* path) {
    const daxo::String parent_path;
    path_extract_dirname(path, parent_path);
    const char* parent = parent_path.c_str();

    for (int attempts_left = kOpenAttempts; attempts_left-- > 0;) {
        if (!storage_simply_mkpath(archive_.storage, parent)) {
            DAXO_LOG_W(kTag, "Failed to create parent path '%s', retries: %d", parent,
                       attempts_left);
            continue;
        }
        if (storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS)) return true;
        DAXO_LOG_W(kTag, "Failed to open '%s', retries: %d", path, attempts_left);
        storage_file_close(file);
        daxo_delay_ms(kOpenRetryDelayMs);
    }
    return false;
}

bool Unpacker::copy_data(File* file, size_t size) {
    while (size > 0) {
        const std::span chunk{buffer_.data(), std::min(size, buffer_.size())};
        if (!source_.read(chunk)) return false;
        if (storage_file_write(file, chunk.data(), chunk.size()) != chunk.size()) return false;
        size -= chunk.size();
    }
    return true;
}

}  // namespace tar
