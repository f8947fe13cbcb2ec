// The sub-commands that look at the volumes.
#include <cinttypes>
#include <cstring>

#include "applications/services/storage/cli/subcommands.h"
#include "lib/storage_utils/dir_walk.h"
#include "lib/toolbox/digest.h"

namespace storage_cli {
namespace {

constexpr const char* kVolumes[] = {"/bkp", "/ext"};

bool is_root(const char* path) {
    return strcmp(path, "/") == 0;
}

bool is_volume(const char* path) {
    return strcmp(path, kVolumes[0]) == 0 || strcmp(path, kVolumes[1]) == 0;
}

void print_entry(const char* name, const FileInfo& info) {
    if (file_info_is_dir(&info)) {
        printf("\t[D] %s\r\n", name);
    } else {
        printf("\t[F] %s %" PRIu32 "b\r\n", name, static_cast<uint32_t>(info.size));
    }
}

void print_volume(const char* volume) {
    print_entry(volume + 1, {.flags = FSF_DIRECTORY});
}

void print_tree(Storage* storage, const char* path) {
    const daxo::Owned<DirWalk, dir_walk_free> walk(dir_walk_alloc(storage));
    if (!dir_walk_open(walk, path)) {
        report(dir_walk_get_error(walk));
        return;
    }
    const daxo::String name;
    FileInfo info;
    bool empty = true;
    DirWalkResult result;
    for (; (result = dir_walk_read(walk, name, &info)) == DirWalkOK; empty = false) {
        print_entry(name.c_str(), info);
    }
    if (result == DirWalkError) {
        report(dir_walk_get_error(walk));
    } else if (empty) {
        printf("\tEmpty\r\n");
    }
}

}  // namespace

void list(const Call& call) {
    if (is_root(call.path)) {
        for (const char* volume : kVolumes) print_volume(volume);
        return;
    }
    const OwnedFile directory(call.storage);
    if (!storage_dir_open(directory, call.path)) {
        report(storage_file_get_error(directory));
        return;
    }
    char name[kStorageNameSize];
    FileInfo info;
    bool empty = true;
    for (; storage_dir_read(directory, &info, name, sizeof(name)); empty = false) {
        print_entry(name, info);
    }
    if (storage_file_get_error(directory) != FSE_NOT_EXIST) {
        report(storage_file_get_error(directory));
    } else if (empty) {
        printf("\tEmpty\r\n");
    }
}

void tree(const Call& call) {
    if (!is_root(call.path)) return print_tree(call.storage, call.path);
    for (const char* volume : kVolumes) {
        print_volume(volume);
        print_tree(call.storage, volume);
    }
}

void stat(const Call& call) {
    if (is_root(call.path)) {
        printf("Storage\r\n");
    } else if (is_volume(call.path)) {
        uint64_t total = 0;
        uint64_t free = 0;
        bool read_only = false;
        if (!report(storage_common_fs_info(call.storage, call.path, &total, &free, &read_only)))
            return;
        printf("Storage%s, %" PRIu64 "KiB total, %" PRIu64 "KiB free\r\n",
               read_only ? ", read-only" : "", total / 1024, free / 1024);
    } else if (FileInfo info; report(storage_common_stat(call.storage, call.path, &info))) {
        if (file_info_is_dir(&info)) {
            printf("Directory\r\n");
        } else {
            printf("File, size: %" PRIu32 "b\r\n", static_cast<uint32_t>(info.size));
        }
    }
}

void info(const Call& call) {
    SDInfo card;
    if (!report(storage_sd_info(call.storage, call.path, &card))) return;
    printf("Label: %s\r\nType: %s\r\n", card.label, sd_api_get_fs_type_text(card.fs_type));
    printf("Total: %" PRIu32 "KiB\r\nFree: %" PRIu32 "KiB\r\nUsed: %" PRIu32 "KiB\r\n",
           card.kb_total, card.kb_free, card.kb_total - card.kb_free);
    printf("ID: %02x%s %s v%i.%i\r\n", card.manufacturer_id, card.oem_id, card.product_name,
           card.product_revision_major, card.product_revision_minor);
    printf("SN: %04" PRIx32 " %02i/%i\r\n", card.product_serial_number, card.manufacturing_month,
           card.manufacturing_year);
}

void md5(const Call& call) {
    const daxo::String digest;
    FS_Error error = FSE_OK;
    if (md5_string_calc_file(OwnedFile(call.storage), call.path, digest, &error)) {
        printf("%s\r\n", digest.c_str());
    }
    report(error);
}

void timestamp(const Call& call) {
    uint32_t seconds = 0;
    if (storage_common_timestamp(call.storage, call.path, &seconds) == FSE_OK) {
        printf("Timestamp %" PRIu32 "\r\n", seconds);
    } else {
        printf("Invalid arguments\r\n");
    }
}

}  // namespace storage_cli
