#pragma once

#include <cstdint>

struct DaxoString;
struct Storage;

/// A tar file, opened once for either reading or writing and used by one thread.
struct TarArchive;

enum TarOpenMode : char {
    TarOpenModeRead = 'r',
    TarOpenModeWrite = 'w',           ///< Creates or truncates; only plain archives are written.
    TarOpenModeReadHeatshrink = 'h',  ///< "HSDS", a version, window and look-ahead, then the data.
    TarOpenModeReadGzip = 'g',
    TarOpenModeReadAuto = 'a',  ///< Chooses by the file's first bytes.
};

/// Returns true to extract the entry, false to skip it.
using tar_unpack_file_cb = bool (*)(const char* name, bool is_directory, void* context);

/// May change the name under which a file is extracted.
using TarArchiveNameConverter = void (*)(DaxoString* name);

TarArchive* tar_archive_alloc(Storage* storage);

/// Closes the file. A writer calls `tar_archive_finalize` first.
void tar_archive_free(TarArchive* archive);

/// On false the archive stays closed.
bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode);

void tar_archive_set_file_callback(TarArchive* archive, tar_unpack_file_cb callback, void* context);

/// Extracts the files and folders into `destination`; other entries, such as links, are skipped.
/// `converter` may be null.
///
/// True only when the whole archive was sound and stored. It stops at the first failure and leaves
/// what it has extracted. A name with a ".." in its path is a failure, and so is one that would
/// overwrite the archive.
bool tar_archive_unpack_to(TarArchive* archive, const char* destination,
                           TarArchiveNameConverter converter);

// Writing. A name in the archive has at most 100 characters.

/// Adds everything below a folder, under `path_prefix`; an empty one is the archive's top level.
/// Fails when the folder holds the archive itself.
bool tar_archive_add_dir(TarArchive* archive, const char* fs_full_path, const char* path_prefix);

/// Adds one file, which must have exactly `file_size` bytes.
bool tar_archive_add_file(TarArchive* archive, const char* fs_file_path, const char* archive_fname,
                          int32_t file_size);

/// Adds the entry of a folder, without its contents.
bool tar_archive_dir_add_element(TarArchive* archive, const char* dirpath);

/// Adds a file from memory: its header, blocks that come to `data_len` bytes, then its padding.
bool tar_archive_file_add_header(TarArchive* archive, const char* path, int32_t data_len);
bool tar_archive_file_add_data_block(TarArchive* archive, const uint8_t* data_block,
                                     int32_t block_len);
bool tar_archive_file_finalize(TarArchive* archive);

/// Writes the end of the archive and closes its file. Only true says that all of it is stored.
bool tar_archive_finalize(TarArchive* archive);
