/// Walks a directory tree depth-first, each directory before its contents, with one open handle.
#pragma once

#include "applications/services/storage/storage.h"

struct DirWalk;

enum DirWalkResult : uint8_t {
    DirWalkOK,     ///< An entry was returned.
    DirWalkError,  ///< See `dir_walk_get_error`.
    DirWalkLast,   ///< There is nothing more.
};

/// True returns the entry. A directory that is left out is still walked into.
using DirWalkFilterCb = bool (*)(const char* name, FileInfo* fileinfo, void* context);

/// A new walker is recursive and has no filter.
DirWalk* dir_walk_alloc(Storage* storage);
void dir_walk_free(DirWalk* walk);

void dir_walk_set_recursive(DirWalk* walk, bool recursive);
void dir_walk_set_filter_cb(DirWalk* walk, DirWalkFilterCb cb, void* context);

/// A filter that passes directories only.
bool dir_walk_is_dir_callback(const char* name, FileInfo* fileinfo, void* context);

bool dir_walk_open(DirWalk* walk, const char* path);

/// The next entry's whole path and its details; either may be null. A recursive walker has entered,
/// and holds, the directory that it returns. It finds its way back by counting entries, so the tree
/// must not change during the walk.
DirWalkResult dir_walk_read(DirWalk* walk, DaxoString* return_path, FileInfo* fileinfo);

FS_Error dir_walk_get_error(DirWalk* walk);

/// The walker can be opened again.
void dir_walk_close(DirWalk* walk);
