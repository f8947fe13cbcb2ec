// "crypto_backup": keeps a copy of the co-processor's user data on the backup volume.
#include <cstring>
#include <memory>

#include "applications/services/storage/storage.h"
#include "applications/system/crypto_backup/user_data.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr auto& kTag = kCryptoBackupTag;
constexpr char kPath[] = "/bkp/crypto_backup.bin";

void print_error(const char* text, const char* path = "") {
    printf(ANSI_RED "Error: %s%s\r\n" ANSI_RESET, text, path);
}

void print_return_code(bool succeeded) {
    printf("RET: %d\r\n", succeeded ? 0 : 1);
}

/// Both texts are followed by the path.
void print_result(bool succeeded, const char* success, const char* failure) {
    if (succeeded) {
        printf(ANSI_GREEN "%s%s\r\n" ANSI_RESET, success, kPath);
    } else {
        print_error(failure, kPath);
    }
    print_return_code(succeeded);
}

bool create_file(const UserData& data) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, kPath, FSAM_WRITE, FSOM_CREATE_NEW)) {
        const bool exists = storage_file_get_error(file) == FSE_EXIST;
        DAXO_LOG_E(kTag, "%s", exists ? "File already exists" : "Failed to open file");
        return false;
    }
    const bool is_whole = storage_file_write(file, data.data(), data.size()) == data.size();
    if (storage_file_close(file) && is_whole) return true;

    DAXO_LOG_E(kTag, "Failed to write data to file");
    storage_simply_remove(storage, kPath);  // Half a backup would pass for one, and bar the next.
    return false;
}

bool read_file(UserData& data) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, kPath, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open file");
        return false;
    }
    if (storage_file_read(file, data.data(), data.size()) != data.size()) {
        DAXO_LOG_E(kTag, "Failed to read data from file");
        return false;
    }
    return true;
}

void create_backup(UserDataAccess& area, DaxoString*) {
    const auto data = std::make_unique<UserData>();
    if (!area.read(*data)) return;
    print_result(create_file(*data), "Data successfully created to ", "Failed to create to ");
}

void remove_backup(UserDataAccess&, DaxoString* args) {
    if (daxo_string_view(args) != "Yes") {
        printf(ANSI_RED "Deleting this file in the future may result in the device not functioning "
                        "properly.\r\n" ANSI_RESET);
        return print_return_code(false);
    }
    const bool removed = storage_simply_remove(daxo::Record<Storage>{RECORD_STORAGE}, kPath);
    if (removed) {
        printf(ANSI_GREEN "File %s removed successfully\r\n" ANSI_RESET, kPath);
    } else {
        DAXO_LOG_E(kTag, "Failed to delete file");
        print_error("Failed to remove file ", kPath);
    }
    print_return_code(removed);
}

void restore_backup(UserDataAccess& area, DaxoString*) {
    const auto data = std::make_unique<UserData>();
    const bool is_whole = read_file(*data);
    if (!is_whole) print_error("Failed to read data from ", kPath);
    print_result(is_whole && area.write(*data), "Data successfully restored to ",
                 "Failed to restore data to ");
}

void verify_backup(UserDataAccess& area, DaxoString*) {
    const auto present = std::make_unique<UserData>();
    const auto saved = std::make_unique<UserData>();
    bool are_equal = false;
    if (!area.read(*present)) {
        print_error("Failed to read user data");
    } else if (!read_file(*saved)) {
        print_error("Failed to read data from file");
    } else {
        are_equal = *present == *saved;
    }
    print_result(are_equal, "Data verification successful to ", "Data verification failed to ");
}

struct Subcommand {
    const char* name;
    const char* description;
    void (*run)(UserDataAccess& area, DaxoString* args);
};

constexpr Subcommand kSubcommands[] = {
    {"create", "create user_data NWP", create_backup},
    {"remove", "remove user_data NWP", remove_backup},
    {"restore", "restore user_data NWP", restore_backup},
    {"verify", "verify user_data NWP", verify_backup},
};

void print_usage() {
    printf("Usage:\r\ncrypto_backup <cmd> <args>\r\nCmd list:\r\n");
    for (const Subcommand& row : kSubcommands) {
        printf("\t%s%s - %s\r\n", row.name, strlen(row.name) < 9 ? "\t\t" : "\t", row.description);
    }
}

}  // namespace

void crypto_backup_command(PipeSide*, DaxoString* args, void*) {
    const Subcommand* subcommand = cli_take_subcommand(args, kSubcommands);
    if (!subcommand) return print_usage();

    UserDataAccess area;
    if (!area.granted()) {
        print_error("crypto_backup is already running");
        return print_return_code(false);
    }
    subcommand->run(area, args);
}
