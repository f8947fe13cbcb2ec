// Copying, moving and removing, of single files and whole trees, on the caller's thread.

#include <cstring>
#include <vector>

#include "applications/services/storage/service.h"
#include "lib/storage_utils/dir_walk.h"
#include "lib/toolbox/file_stream.h"

using Relation = storage::Volumes::Relation;

namespace {

using OwnedStream = daxo::Owned<Stream, stream_free>;

FS_Error copy_content(Stream* source, Stream* destination) {
    const size_t size = stream_size(source);
    const size_t copied = stream_copy_full(source, destination);
    if (const FS_Error error = file_stream_get_error(source)) return error;
    if (const FS_Error error = file_stream_get_error(destination)) return error;
    if (copied != size) return FSE_INTERNAL;
    file_stream_close(destination);
    return file_stream_get_error(destination);
}

FS_Error copy_file(Storage* storage, const char* old_path, const char* new_path) {
    const OwnedStream source{file_stream_alloc(storage)};
    if (!file_stream_open(source, old_path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        return file_stream_get_error(source);
    }
    OwnedStream destination{file_stream_alloc(storage)};
    if (!file_stream_open(destination, new_path, FSAM_WRITE, FSOM_CREATE_NEW)) {
        return file_stream_get_error(destination);
    }

    const FS_Error error = copy_content(source, destination);
    destination.reset();
    // A part of the file would pass for all of it, and stand in the way of another try.
    if (error) storage_common_remove(storage, new_path);
    return error;
}

FS_Error copy_tree(Storage* storage, const char* old_path, const char* new_path) {
    if (const FS_Error error = storage_common_mkdir(storage, new_path)) return error;

    const daxo::Owned<DirWalk, dir_walk_free> walk{dir_walk_alloc(storage)};
    if (!dir_walk_open(walk, old_path)) return dir_walk_get_error(walk);

    const daxo::String source;
    const daxo::String destination;
    FileInfo info;
    DirWalkResult result;
    while ((result = dir_walk_read(walk, source, &info)) == DirWalkOK) {
        daxo_string_printf(destination, "%s%s", new_path, source.c_str() + strlen(old_path));
        const FS_Error error = file_info_is_dir(&info)
                                   ? storage_common_mkdir(storage, destination.c_str())
                                   : copy_file(storage, source.c_str(), destination.c_str());
        if (error) return error;
    }
    return result == DirWalkLast ? FSE_OK : dir_walk_get_error(walk);
}

/// Removes a tree depth-first, with one handle and without recursion.
class TreeRemover {
public:
    TreeRemover(Storage* storage, const char* top) : storage_(storage), path_(top) {}

    bool run() {
        for (size_t depth = 1; depth > 0;) {
            const Sweep sweep = remove_files();
            storage_dir_close(directory_);
            if (sweep == Sweep::Failed) return false;
            if (sweep == Sweep::AtSubdirectory) {
                ++depth;
                continue;
            }
            if (storage_common_remove(storage_, path_.c_str()) != FSE_OK) return false;
            go_up();
            --depth;
        }
        return true;
    }

private:
    enum class Sweep { Emptied, AtSubdirectory, Failed };

    /// Removes the files at the path until it meets a directory, which becomes the path.
    Sweep remove_files() {
        if (!storage_dir_open(directory_, path_.c_str())) return Sweep::Failed;
        FileInfo info;
        while (storage_dir_read(directory_, &info, name_.data(), name_.size())) {
            daxo_string_cat_printf(path_, "/%s", name_.data());
            if (file_info_is_dir(&info)) return Sweep::AtSubdirectory;
            if (storage_common_remove(storage_, path_.c_str()) != FSE_OK) return Sweep::Failed;
            go_up();
        }
        return storage_file_get_error(directory_) == FSE_NOT_EXIST ? Sweep::Emptied : Sweep::Failed;
    }

    void go_up() { daxo_string_left(path_, daxo_string_search_rchar(path_, '/')); }

    Storage* storage_;
    daxo::String path_;
    OwnedFile directory_{storage_};
    std::vector<char> name_ = std::vector<char>(kStorageNameSize);
};

}  // namespace

bool storage_simply_remove_recursive(Storage* storage, const char* path) {
    if (storage_simply_remove(storage, path)) return true;
    // Opening a file as a directory would wait for its holder, who may be the caller.
    if (storage_file_exists(storage, path)) return false;
    return TreeRemover{storage, path}.run();
}

FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path) {
    FileInfo info;
    if (const FS_Error error = storage_common_stat(storage, old_path, &info)) return error;

    const Relation relation = storage::relate(storage, old_path, new_path);
    if (relation == Relation::Same) return FSE_EXIST;
    if (!file_info_is_dir(&info)) return copy_file(storage, old_path, new_path);
    if (relation == Relation::Contains) return FSE_INVALID_NAME;
    return copy_tree(storage, old_path, new_path);
}

FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path) {
    FileInfo info;
    if (const FS_Error error = storage_common_stat(storage, old_path, &info)) {
        return error == FSE_NOT_EXIST ? FSE_INVALID_NAME : error;
    }

    const bool is_directory = file_info_is_dir(&info);
    if (storage_common_equivalent_path(storage, old_path, new_path)) {
        return is_directory ? FSE_INVALID_NAME : FSE_OK;
    }
    if (storage_file_exists(storage, new_path)) {
        if (is_directory) return FSE_INVALID_NAME;
        storage_common_remove(storage, new_path);
    }

    if (const FS_Error error = storage_common_copy(storage, old_path, new_path)) return error;
    return storage_simply_remove_recursive(storage, old_path) ? FSE_OK : FSE_INTERNAL;
}
