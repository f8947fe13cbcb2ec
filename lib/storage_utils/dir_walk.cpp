/*
 * Walks a tree with a single directory handle, so going down or up closes the open directory and
 * opens another. The walker keeps the open directory's path, the count of entries read from it,
 * and a stack of such counts for the directories above. On the way back it reopens the parent and
 * skips as many entries as it had read there.
 */
#include "lib/storage_utils/dir_walk.h"

#include <vector>

#include "lib/daxo/daxo.h"

struct DirWalk {
    explicit DirWalk(Storage* storage) : directory_(storage) {}

    bool open(const char* path) {
        // Also drops the path and counts of an unfinished walk, so a walker can be reused midway.
        close();
        daxo_string_set_str(path_, path);
        return storage_dir_open(directory_, path);
    }

    void close() {
        if (storage_file_is_open(directory_)) storage_dir_close(directory_);
        read_above_.clear();
        read_here_ = 0;
        daxo_string_reset(path_);
    }

    DirWalkResult read(DaxoString* return_path, FileInfo* return_info) {
        for (;;) {
            FileInfo info;
            if (!storage_dir_read(directory_, &info, name_, sizeof(name_))) {
                // The end of a directory comes as a failed read with FSE_NOT_EXIST; any other
                // error is handed to the caller.
                if (error() != FSE_NOT_EXIST) return DirWalkError;
                if (read_above_.empty()) return DirWalkLast;
                if (!return_to_parent()) return DirWalkError;
                continue;
            }

            // Counted before the filter runs, since the way back skips raw entries, including
            // those that the filter left out.
            ++read_here_;
            const bool passes = !filter || filter(name_, &info);
            if (passes && return_path) {
                daxo_string_printf(return_path, "%s/%s", path_.c_str(), name_);
            }
            if (passes && return_info) *return_info = info;
            // Must follow the printing of the path, since entering appends the name to path_.
            if (recursive && file_info_is_dir(&info)) enter_child();
            if (passes) return DirWalkOK;
        }
    }

    FS_Error error() const { return storage_file_get_error(directory_); }

    bool recursive = true;
    daxo::Callback<bool(const char*, FileInfo*)> filter;

private:
    bool reopen() {
        storage_dir_close(directory_);
        read_here_ = 0;
        return storage_dir_open(directory_, path_.c_str());
    }

    /// If this fails, so does the next read.
    void enter_child() {
        // Saved before reopen sets the count to zero.
        read_above_.push_back(read_here_);
        daxo_string_cat_printf(path_, "/%s", name_);
        reopen();
    }

    bool return_to_parent() {
        const uint32_t already_read = read_above_.back();
        read_above_.pop_back();
        daxo_string_left(path_, daxo_string_search_rchar(path_, '/'));
        if (!reopen()) return false;
        // Say the second entry of "/a" was the directory "b", which left 2 on the stack. Back from
        // "/a/b", path_ is "/a" again, two entries are read and discarded, and the next read gives
        // the third.
        for (; read_here_ < already_read; ++read_here_) {
            if (!storage_dir_read(directory_, nullptr, nullptr, 0)) return false;
        }
        return true;
    }

    OwnedFile directory_;
    daxo::String path_;
    uint32_t read_here_ = 0;            ///< Entries read of the open directory,
    std::vector<uint32_t> read_above_;  ///< and of each one above it.
    char name_[kStorageNameSize];
};

DirWalk* dir_walk_alloc(Storage* storage) {
    return new DirWalk(storage);
}

void dir_walk_free(DirWalk* walk) {
    daxo_check(walk);
    delete walk;
}

void dir_walk_set_recursive(DirWalk* walk, bool recursive) {
    daxo_check(walk);
    // May change during a walk: directories already entered still lead back through the stack.
    walk->recursive = recursive;
}

void dir_walk_set_filter_cb(DirWalk* walk, DirWalkFilterCb cb, void* context) {
    daxo_check(walk);
    walk->filter = {cb, context};
}

bool dir_walk_is_dir_callback(const char*, FileInfo* fileinfo, void*) {
    return file_info_is_dir(fileinfo);
}

bool dir_walk_open(DirWalk* walk, const char* path) {
    daxo_check(walk && path);
    return walk->open(path);
}

DirWalkResult dir_walk_read(DirWalk* walk, DaxoString* return_path, FileInfo* fileinfo) {
    daxo_check(walk);
    return walk->read(return_path, fileinfo);
}

FS_Error dir_walk_get_error(DirWalk* walk) {
    daxo_check(walk);
    return walk->error();
}

void dir_walk_close(DirWalk* walk) {
    daxo_check(walk);
    walk->close();
}
