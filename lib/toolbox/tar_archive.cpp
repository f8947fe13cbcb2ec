#include "lib/toolbox/tar_archive.h"

#include <memory>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/tar/packer.h"
#include "lib/toolbox/tar/unpacker.h"

struct TarArchive {
    tar::ArchiveFile file;
    tar::Filter filter;
    std::unique_ptr<tar::Source> source;  ///< Set while open for reading.
    std::unique_ptr<tar::Packer> packer;  ///< Set while open for writing.
};

namespace {

bool open_for_writing(TarArchive& archive, const char* path) {
    if (!storage_file_open(archive.file.handle, path, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        return false;
    }
    archive.packer = std::make_unique<tar::Packer>(archive.file);
    return true;
}

bool open_for_reading(TarArchive& archive, const char* path, TarOpenMode mode) {
    File* file = archive.file.handle;
    const bool detects = mode == TarOpenModeReadAuto;
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        if (detects) DAXO_LOG_E(tar::kTag, "Cannot open file: %s", path);
        return false;
    }
    archive.source = tar::make_source(file, detects ? tar::detect_mode(file) : mode);
    return archive.source != nullptr;
}

tar::Packer* packer_of(TarArchive* archive) {
    daxo_check(archive);
    return archive->packer.get();
}

}  // namespace

TarArchive* tar_archive_alloc(Storage* storage) {
    daxo_check(storage);
    return new TarArchive{{storage, OwnedFile{storage}}};
}

void tar_archive_free(TarArchive* archive) {
    daxo_check(archive);
    delete archive;
}

bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode) {
    daxo_check(archive && path && !archive->source && !archive->packer);
    archive->file.path = path;
    const bool is_open = mode == TarOpenModeWrite ? open_for_writing(*archive, path)
                                                  : open_for_reading(*archive, path, mode);
    if (!is_open) storage_file_close(archive->file.handle);
    return is_open;
}

void tar_archive_set_file_callback(TarArchive* archive, tar_unpack_file_cb callback,
                                   void* context) {
    daxo_check(archive);
    archive->filter = {callback, context};
}

bool tar_archive_unpack_to(TarArchive* archive, const char* destination,
                           TarArchiveNameConverter converter) {
    daxo_check(archive && destination);
    if (!archive->source) return false;
    tar::Unpacker unpacker{archive->file, *archive->source, destination, archive->filter,
                           converter};
    return unpacker.run();
}

bool tar_archive_add_dir(TarArchive* archive, const char* fs_full_path, const char* path_prefix) {
    daxo_check(fs_full_path && path_prefix);
    tar::Packer* packer = packer_of(archive);
    return packer && packer->add_folder(fs_full_path, path_prefix);
}

bool tar_archive_add_file(TarArchive* archive, const char* fs_file_path, const char* archive_fname,
                          int32_t file_size) {
    daxo_check(fs_file_path && archive_fname);
    tar::Packer* packer = packer_of(archive);
    return packer && file_size >= 0 &&
           packer->add_file(fs_file_path, archive_fname, static_cast<uint64_t>(file_size));
}

bool tar_archive_dir_add_element(TarArchive* archive, const char* dirpath) {
    daxo_check(dirpath);
    tar::Packer* packer = packer_of(archive);
    return packer && packer->begin_entry(dirpath, 0, tar::kTypeDirectory);
}

bool tar_archive_file_add_header(TarArchive* archive, const char* path, int32_t data_len) {
    daxo_check(path);
    tar::Packer* packer = packer_of(archive);
    return packer && data_len >= 0 &&
           packer->begin_entry(path, static_cast<uint64_t>(data_len), tar::kTypeFile);
}

bool tar_archive_file_add_data_block(TarArchive* archive, const uint8_t* data_block,
                                     int32_t block_len) {
    tar::Packer* packer = packer_of(archive);
    return packer && block_len >= 0 &&
           packer->add_data({data_block, static_cast<size_t>(block_len)});
}

bool tar_archive_file_finalize(TarArchive* archive) {
    tar::Packer* packer = packer_of(archive);
    return packer && packer->end_entry();
}

bool tar_archive_finalize(TarArchive* archive) {
    if (!packer_of(archive) || !archive->packer->finish()) return false;
    archive->packer.reset();
    return true;
}
