#include <cinttypes>

#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/tar_archive.h"

#define ERROR_LINE(text) ANSI_RED "Error: " text "\r\n" ANSI_RESET

namespace {

using OwnedArchive = daxo::Owned<TarArchive, tar_archive_free>;

bool print_outcome(const char* work, bool done, uint32_t start_tick) {
    printf("%s %s" ANSI_RESET " in %" PRIu32 " ms \r\n", work,
           done ? ANSI_GREEN "success" : ANSI_RED "failed", daxo_get_tick() - start_tick);
    return done;
}

bool compress(Storage* storage, const char* path, const char* directory) {
    if (!storage_dir_exists(storage, directory)) {
        printf(ERROR_LINE("Destination directory does not exist: %s"), directory);
        return false;
    }
    const OwnedArchive archive(tar_archive_alloc(storage));
    if (!tar_archive_open(archive, path, TarOpenModeWrite)) {
        printf(ERROR_LINE("Failed to open archive for writing"));
        return false;
    }
    printf("Compressing directory %s to %s\r\n", directory, path);
    const uint32_t start = daxo_get_tick();
    const bool done = tar_archive_add_dir(archive, directory, "") && tar_archive_finalize(archive);
    return print_outcome("Compression", done, start);
}

bool extract(Storage* storage, const char* path, const char* directory) {
    if (!storage_simply_mkpath(storage, directory)) {
        printf(ERROR_LINE("Failed to create directory: %s"), directory);
        return false;
    }
    const OwnedArchive archive(tar_archive_alloc(storage));
    if (!tar_archive_open(archive, path, TarOpenModeReadAuto)) {
        printf(ERROR_LINE("Failed to open archive for reading"));
        return false;
    }
    printf("Extracting archive %s to %s\r\n", path, directory);
    const uint32_t start = daxo_get_tick();
    return print_outcome("Decompression", tar_archive_unpack_to(archive, directory, nullptr),
                         start);
}

struct TarCliCommand {
    const char* name;
    const char* help;
    bool (*run)(Storage* storage, const char* path, const char* directory);
};

constexpr TarCliCommand kSubcommands[] = {
    {"c",
     "Compress directory to tar archive, <path> is the destination path, <args> is the source "
     "directory",
     compress},
    {"x",
     "Extract files from tar archive, <path> is the tar file path, <args> is the destination "
     "directory",
     extract},
};

bool is_on_a_volume(const DaxoString* path, const char* role, const TarCliCommand& subcommand) {
    if (daxo_string_start_with_str(path, "/ext/") || daxo_string_start_with_str(path, "/bkp/")) {
        return true;
    }
    printf(ERROR_LINE("%s path must start with /ext or /bkp: %s"), role,
           daxo_string_get_cstr(path));
    printf("Example: tar %s /ext/backup.tar /ext/mydir\r\n", subcommand.name);
    return false;
}

void print_usage() {
    printf("Usage:\r\ntar <cmd> <path> <args>\r\n"
           "The path must start with /bkp or /ext\r\nCmd list:\r\n");
    for (const TarCliCommand& row : kSubcommands) printf("\t%s\t - %s\r\n", row.name, row.help);
}

}  // namespace

void tar_command(PipeSide*, DaxoString* args, void*) {
    const TarCliCommand* subcommand = cli_take_subcommand(args, kSubcommands);
    const daxo::String path;
    if (!subcommand || !args_read_probably_quoted_string_and_trim(args, path)) return print_usage();

    const daxo::Record<Storage> storage(RECORD_STORAGE);
    const bool done = is_on_a_volume(path, "Destination", *subcommand) &&
                      is_on_a_volume(args, "Source", *subcommand) &&
                      subcommand->run(storage, path.c_str(), daxo_string_get_cstr(args));
    printf("RET: %d\r\n", done ? 0 : 1);
}
