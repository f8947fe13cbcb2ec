// The sub-commands that change the volumes.
#include <cinttypes>

#include "applications/services/power/power.h"
#include "applications/services/storage/cli/subcommands.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/tar_archive.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace storage_cli {
namespace {

/// Prints the usage when there is none.
bool read_second_path(const Call& call, DaxoString* path) {
    if (args_read_probably_quoted_string_and_trim(call.args, path)) return true;
    print_usage();
    return false;
}

bool is_confirmed(const Call& call) {
    const auto answer = cli_read_yes_or_no(call.pipe);
    if (answer == false) printf("Cancelled.\r\n");
    return answer == true;
}

bool print_entry(const char* name, bool is_directory, void*) {
    printf("\t%s %s\r\n", is_directory ? "D" : "F", name);
    return true;
}

}  // namespace

void copy(const Call& call) {
    const daxo::String to;
    if (read_second_path(call, to))
        report(storage_common_copy(call.storage, call.path, to.c_str()));
}

void rename(const Call& call) {
    const daxo::String to;
    if (read_second_path(call, to))
        report(storage_common_rename(call.storage, call.path, to.c_str()));
}

void remove(const Call& call) {
    report(storage_common_remove(call.storage, call.path));
}

void mkdir(const Call& call) {
    report(storage_common_mkdir(call.storage, call.path));
}

void extract(const Call& call) {
    const daxo::String destination;
    if (!read_second_path(call, destination)) return;

    const daxo::Owned<TarArchive, tar_archive_free> archive(tar_archive_alloc(call.storage));
    if (!tar_archive_open(archive, call.path, TarOpenModeReadAuto)) {
        printf("Failed to open archive\r\n");
        return;
    }
    if (!storage_simply_mkpath(call.storage, destination.c_str())) {
        printf("Failed to create output path\r\n");
        return;
    }
    printf("Unpacking to %s\r\n", destination.c_str());
    const uint32_t start = daxo_get_tick();
    tar_archive_set_file_callback(archive, print_entry, nullptr);
    const bool done = tar_archive_unpack_to(archive, destination.c_str(), nullptr);
    printf("Decompression %s in %" PRIu32 " ticks \r\n", done ? "success" : "failed",
           daxo_get_tick() - start);
}

void format(const Call& call) {
    printf("Formatting \"%s\", All data will be lost! Are you sure (y/n)?\r\n", call.path);
    if (!is_confirmed(call)) return;
    printf("Formatting, please wait...\r\n");
    if (!report(storage_sd_format(call.storage, call.path))) return;
    printf("Partition was successfully formatted.\r\n");
}

void mkfs(const Call& call) {
    printf("Creating filesystem on \"%s\". All data will be lost and device will be rebooted! "
           "Are you sure (y/n)?\r\n",
           call.path);
    if (!is_confirmed(call)) return;
    printf("Creating filesystem, please wait...\r\n");
    if (!report(storage_sd_make_filesystem(call.storage, call.path))) return;

    printf("Filesystem was successfully created.\r\n");
    daxo_hal_nvm_reset();
    printf("Rebooting...\r\n");
    daxo_delay_ms(100);
    power_reboot(daxo::Record<Power>(RECORD_POWER), PowerRebootNormal);
}

}  // namespace storage_cli
