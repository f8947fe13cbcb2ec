/// The sub-commands of "storage".
#pragma once

#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"

namespace storage_cli {

struct Call {
    Storage* storage;
    PipeSide* pipe;
    const char* path;
    DaxoString* args;  ///< What follows the path.
};

void print_usage();

/// Prints the error line unless `error` is `FSE_OK`; true for that.
bool report(FS_Error error);

// In browse.cpp.
void list(const Call& call);
void tree(const Call& call);
void stat(const Call& call);
void info(const Call& call);
void md5(const Call& call);
void timestamp(const Call& call);

// In transfer.cpp.
void read(const Call& call);
void read_chunks(const Call& call);
void write(const Call& call);
void write_chunk(const Call& call);

// In change.cpp.
void copy(const Call& call);
void rename(const Call& call);
void remove(const Call& call);
void mkdir(const Call& call);
void extract(const Call& call);
void format(const Call& call);
void mkfs(const Call& call);

}  // namespace storage_cli
