/*
 * Answers the storage calls from one sorted map that holds files and folders side by side, with
 * the hierarchy only in their keys. Paths are turned into keys by key_of first, so different
 * spellings of a path reach the same node. An open file keeps its key and not a pointer, and looks
 * its node up again for each access to the bytes; if the node has been removed meanwhile, a check
 * fails. MemoryTree::reset puts the root in place, which a new file at the top level needs as its
 * folder.
 */
#include "tests/fuzz/memory_storage.h"

#include <algorithm>
#include <cstring>

#include "applications/services/storage/storage.h"
#include "lib/daxo/core/check.h"

namespace fuzz {

void (*memory_tree_on_write)(std::string_view path) = nullptr;

MemoryTree& memory_tree() {
    static MemoryTree tree;
    return tree;
}

std::string MemoryTree::key_of(std::string_view path) {
    // An empty key stands for a refused path throughout; no node is stored under it.
    if (!path.starts_with('/')) return {};
    std::string key;
    // Goes part by part, dropping empty ones and single dots: "/Ext//./Apps/" becomes "/ext/apps".
    for (std::string_view rest = path.substr(1); !rest.empty();) {
        const std::string_view part = rest.substr(0, rest.find('/'));
        // The last part has no slash after it, so the step over the slash is capped at what is
        // left.
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        // Refused and not resolved, even where the result would stay inside the tree, as in
        // "/a/../b".
        if (part == "..") return {};
        if (part.empty() || part == ".") continue;
        key += '/';
        for (const char c : part) {
            // Without the cast, bytes from 0x80 up could be negative and pass for control
            // characters; tolower needs it as well.
            if (static_cast<uint8_t>(c) < ' ') return {};
            key += char(tolower(static_cast<uint8_t>(c)));
        }
    }
    // A path with no parts left, such as "//", is the root, which keeps it apart from a refused
    // one.
    return key.empty() ? "/" : key;
}

namespace {

std::string parent_of(const std::string& key) {
    const size_t slash = key.rfind('/');
    // "/a/b" gives "/a", and "/a" gives "/". An empty key stays empty, which make_path then
    // refuses.
    return slash == 0 ? "/" : key.substr(0, slash);
}

bool make_path(const std::string& key) {
    if (key.empty()) return false;
    auto& nodes = memory_tree().nodes;
    // A folder that exists is a success; a file in its place is a failure.
    if (const auto found = nodes.find(key); found != nodes.end()) return found->second.is_directory;
    // Parents are made first, down from the nearest node that exists. If that is a file, the call
    // fails before it has added anything.
    if (key != "/" && !make_path(parent_of(key))) return false;
    nodes[key] = {true, {}};
    return true;
}

}  // namespace

void MemoryTree::reset() {
    nodes.clear();
    nodes["/"] = {true, {}};
}

void MemoryTree::put(std::string_view path, std::string_view bytes) {
    const std::string key = key_of(path);
    // This also catches a refused path, whose empty key has an empty parent.
    daxo_check(make_path(parent_of(key)));
    nodes[key] = {false, {bytes.begin(), bytes.end()}};
}

}  // namespace fuzz

using fuzz::memory_tree;
using fuzz::MemoryTree;

struct File {
    std::string key;
    bool is_open = false;
    bool is_directory = false;
    FS_AccessMode access{};
    size_t position = 0;
    FS_Error error = FSE_OK;
    // The next entry to look at. Map iterators survive insertions and the removal of other nodes,
    // so the tree may change between reads.
    std::map<std::string, MemoryTree::Node>::iterator listed;

    // Null once the node has been removed, even while the file is open.
    MemoryTree::Node* node() {
        const auto found = memory_tree().nodes.find(key);
        return found == memory_tree().nodes.end() ? nullptr : &found->second;
    }
};

bool file_info_is_dir(const FileInfo* info) {
    return info->flags & FSF_DIRECTORY;
}

File* storage_file_alloc(Storage*) {
    return new File;
}

void storage_file_free(File* file) {
    delete file;  // Closes it, as the service does.
}

FS_Error storage_file_get_error(File* file) {
    return file->error;
}

bool storage_file_open(File* file, const char* path, FS_AccessMode access, FS_OpenMode mode) {
    daxo_check(!file->is_open);
    file->key = MemoryTree::key_of(path);
    file->position = 0;
    file->is_directory = false;
    file->access = access;
    // The comma stores the error and then returns false; the failures below do the same.
    if (file->key.empty()) return file->error = FSE_INVALID_NAME, false;
    MemoryTree::Node* node = file->node();
    if (node && node->is_directory) return file->error = FSE_DENIED, false;
    // Comes before the checks below, so it also reports opens that then fail. The node has been
    // looked up already, so the hook must not remove it.
    if (access & FSAM_WRITE && fuzz::memory_tree_on_write) fuzz::memory_tree_on_write(file->key);
    if (!node) {
        if (mode & (FSOM_OPEN_EXISTING)) return file->error = FSE_NOT_EXIST, false;
        auto& nodes = memory_tree().nodes;
        const size_t slash = file->key.rfind('/');
        const std::string parent = slash == 0 ? "/" : file->key.substr(0, slash);
        const auto folder = nodes.find(parent);
        // Unlike put, an open makes no folders: the parent has to be there.
        if (folder == nodes.end() || !folder->second.is_directory) {
            return file->error = FSE_NOT_EXIST, false;
        }
        // The pointer stays good because a map does not move its nodes.
        node = &(nodes[file->key] = {false, {}});
    } else if (mode & FSOM_CREATE_NEW) {
        return file->error = FSE_EXIST, false;
    } else if (mode & FSOM_CREATE_ALWAYS) {
        node->bytes.clear();
    }
    // Sets only the starting position; a later seek moves the writes away from the end.
    if (mode & FSOM_OPEN_APPEND) file->position = node->bytes.size();
    file->is_open = true;
    file->error = FSE_OK;
    return true;
}

bool storage_file_close(File* file) {
    const bool was_open = file->is_open;
    file->is_open = false;
    return was_open;
}

size_t storage_file_read(File* file, void* data, size_t size) {
    MemoryTree::Node* node = file->node();
    daxo_check(file->is_open && !file->is_directory && node && file->access & FSAM_READ);
    // The inner minimum keeps the subtraction from wrapping when the position lies past the end,
    // as after a cut through another handle: position 10 in 4 bytes reads 0.
    const size_t count =
        std::min(size, node->bytes.size() - std::min(file->position, node->bytes.size()));
    if (count) memcpy(data, node->bytes.data() + file->position, count);
    file->position += count;
    file->error = FSE_OK;
    return count;
}

size_t storage_file_write(File* file, const void* data, size_t size) {
    MemoryTree::Node* node = file->node();
    daxo_check(file->is_open && !file->is_directory && node && file->access & FSAM_WRITE);
    if (size == 0) return 0;
    // Grows the file only when needed; a gap is filled with zeros. At position 6 of a 4-byte file,
    // 3 bytes make it 9 long, with bytes 4 and 5 zero.
    if (node->bytes.size() < file->position + size) node->bytes.resize(file->position + size);
    memcpy(node->bytes.data() + file->position, data, size);
    file->position += size;
    return size;
}

bool storage_file_seek(File* file, uint32_t offset, bool from_start) {
    MemoryTree::Node* node = file->node();
    daxo_check(file->is_open && node);
    const size_t target = from_start ? offset : file->position + offset;
    // Stops at the end and reports it: a seek to 20 in 12 bytes leaves the position at 12 and
    // returns false. The offset is unsigned, so a relative seek only goes forward.
    file->position = std::min(target, node->bytes.size());
    return target <= node->bytes.size();
}

bool storage_file_truncate(File* file) {
    MemoryTree::Node* node = file->node();
    daxo_check(file->is_open && node && file->access & FSAM_WRITE);
    // The minimum makes sure that this never lengthens the file.
    node->bytes.resize(std::min(file->position, node->bytes.size()));
    return true;
}

uint64_t storage_file_tell(File* file) {
    return file->position;
}

uint64_t storage_file_size(File* file) {
    MemoryTree::Node* node = file->node();
    daxo_check(file->is_open && node);
    return node->bytes.size();
}

bool storage_file_eof(File* file) {
    return file->position >= storage_file_size(file);
}

bool storage_dir_open(File* file, const char* path) {
    daxo_check(!file->is_open);
    file->key = MemoryTree::key_of(path);
    MemoryTree::Node* node = file->key.empty() ? nullptr : file->node();
    if (!node || !node->is_directory) return file->error = FSE_NOT_EXIST, false;
    file->is_open = file->is_directory = true;
    file->listed = memory_tree().nodes.upper_bound(file->key);
    return true;
}

bool storage_dir_close(File* file) {
    return storage_file_close(file);
}

bool storage_dir_read(File* file, FileInfo* info, char* name, uint16_t name_size) {
    daxo_check(file->is_open && file->is_directory);
    // The root's key already ends in the slash that other folders need added.
    const std::string prefix = file->key == "/" ? "/" : file->key + "/";
    auto& nodes = memory_tree().nodes;
    for (; file->listed != nodes.end(); ++file->listed) {
        const std::string& key = file->listed->first;
        if (!key.starts_with(prefix)) break;
        const std::string_view own = std::string_view{key}.substr(prefix.size());
        // Only direct children count: under "/a", the key "/a/b" gives "b", while "/a/b/c" gives
        // "b/c" and is passed over.
        if (own.empty() || own.find('/') != own.npos) continue;
        if (info) {
            info->flags = file->listed->second.is_directory ? FSF_DIRECTORY : 0;
            info->size = file->listed->second.bytes.size();
        }
        if (name && name_size) {
            // Long names are cut to leave room for the terminator: a buffer of 5 gets 4
            // characters.
            const size_t size = std::min<size_t>(own.size(), name_size - 1);
            memcpy(name, own.data(), size);
            name[size] = '\0';
        }
        // The return skips the loop's own step; without this one, the next read would give the
        // same entry again.
        ++file->listed;
        return true;
    }
    return false;
}

FS_Error storage_common_stat(Storage*, const char* path, FileInfo* info) {
    const std::string key = MemoryTree::key_of(path);
    if (key.empty()) return FSE_INVALID_NAME;
    const auto found = memory_tree().nodes.find(key);
    if (found == memory_tree().nodes.end()) return FSE_NOT_EXIST;
    if (info)
        *info = {uint8_t(found->second.is_directory ? FSF_DIRECTORY : 0),
                 found->second.bytes.size()};
    return FSE_OK;
}

bool storage_file_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && !file_info_is_dir(&info);
}

bool storage_common_equivalent_path(Storage*, const char* one, const char* other) {
    const std::string key = MemoryTree::key_of(one);
    // A refused path is equivalent to none, not even to itself.
    return !key.empty() && key == MemoryTree::key_of(other);
}

bool storage_simply_remove_recursive(Storage*, const char* path) {
    const std::string key = MemoryTree::key_of(path);
    if (key.empty() || key == "/") return false;
    std::erase_if(memory_tree().nodes, [&](const auto& node) {
        // The added slash spares neighbours: removing "/app" takes "/app/x" along but leaves
        // "/apps".
        return node.first == key || node.first.starts_with(key + "/");
    });
    // Also true when there was nothing to remove.
    return true;
}

bool storage_simply_mkpath(Storage*, const char* path) {
    const std::string key = MemoryTree::key_of(path);
    // Reported even when the folder is already there; a refused path is not reported.
    if (!key.empty() && fuzz::memory_tree_on_write) fuzz::memory_tree_on_write(key);
    return fuzz::make_path(key);
}
