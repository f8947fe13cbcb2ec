#include <cstring>

#include "applications/services/storage/cli/subcommands.h"
#include "lib/daxo/record.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace storage_cli {
namespace {

constexpr size_t kTabWidth = 8;

struct StorageCliCommand {
    const char* name;
    const char* help;
    void (*run)(const Call& call);
    bool debug_only = false;

    bool is_visible() const { return !debug_only || daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug); }
};

constexpr StorageCliCommand kSubcommands[] = {
    {"write_chunk",
     "read data from cli and append it to file, <args> should contain how many bytes you want to "
     "write",
     write_chunk},
    {"read_chunks",
     "read data from file and print file size and content to cli, <args> should contain how many "
     "bytes you want to read in block",
     read_chunks},
    {"list", "list files and dirs", list},
    {"md5", "md5 hash of the file", md5},
    {"stat", "info about file or dir", stat},
    {"info", "get FS info", info},
    {"tree", "list files and dirs, recursive", tree},
    {"read", "read text from file and print file size and content to cli", read},
    {"write", "read text from cli and append it to file, stops by ctrl+c", write},
    {"copy", "copy file to new file, <args> must contain new path", copy},
    {"remove", "delete the file or directory", remove},
    {"rename", "move file to new file, <args> must contain new path", rename},
    {"mkdir", "creates a new directory", mkdir},
    {"timestamp", "last modification timestamp", timestamp},
    {"extract", "extract tar archive to destination", extract},
    {"format", "format filesystem on specified partition", format},
    {"mkfs", "create filesystem, path must be \"/\"", mkfs, true},
};

}  // namespace

void print_usage() {
    printf("Usage:\r\nstorage <cmd> <path> <args>\r\n"
           "The path must start with /bkp or /ext\r\nCmd list:\r\n");
    for (const StorageCliCommand& row : kSubcommands) {
        const char* gap = strlen(row.name) > kTabWidth ? "\t" : "\t\t";
        if (row.is_visible()) printf("\t%s%s - %s\r\n", row.name, gap, row.help);
    }
}

bool report(FS_Error error) {
    if (error != FSE_OK) printf("Storage error: %s\r\n", storage_error_get_desc(error));
    return error == FSE_OK;
}

}  // namespace storage_cli

void storage_command(PipeSide* pipe, DaxoString* args, void*) {
    const auto* row = cli_take_subcommand(args, storage_cli::kSubcommands);
    const daxo::String path;
    if (!row || !row->is_visible() || !args_read_probably_quoted_string_and_trim(args, path)) {
        return storage_cli::print_usage();
    }
    row->run({daxo::Record<Storage>(RECORD_STORAGE), pipe, path.c_str(), args});
}
