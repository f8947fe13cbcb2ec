// zelpora-image: makes the eMMC image of a new device, and reaches the files of a stopped one.

#include <err.h>
#include <ff.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "sim/board/factory_image.h"
#include "targets/k21/fatfs/partitions.h"
#include "tools/factory_image/disk.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
// Its own status lets a script tell a missing path from other failures.
constexpr int kExitNoSuchPath = 2;

struct Volume {
    std::string_view name;
    const char* drive;
};

// A row's index is its FatFs volume number, which VolToPart in disk.cpp ties to a partition, so
// the order must match there and in create().
constexpr Volume kVolumes[] = {{"bkp", "0:"}, {"ext", "1:"}};

// FatFs keeps pointers to these after f_mount, so they must outlive every command.
FATFS file_systems[std::size(kVolumes)];
// Shared by formatting and copying; its content lasts only until the next use.
char buffer[64 * 1024];

// Returns only on FR_OK; any other result ends the process, so callers need no error paths.
void check(FRESULT result, const std::string& subject) {
    if (result == FR_NO_FILE || result == FR_NO_PATH) {
        errx(kExitNoSuchPath, "%s: not there", subject.c_str());
    }
    if (result != FR_OK) errx(kExitFailure, "%s: FatFs result %d", subject.c_str(), result);
}

/// "/ext/a" is "1:/a" to FatFs.
std::string on_drive(const std::string& path) {
    for (const Volume& volume : kVolumes) {
        const std::string root = "/" + std::string(volume.name);
        // The added slashes make "/ext" itself match but not "/extra". For "/ext/a", the four
        // characters of the root are cut and "1:" is put before "/a".
        if ((path + "/").starts_with(root + "/")) return volume.drive + path.substr(root.size());
    }
    errx(kExitFailure, "%s: not on /bkp or /ext", path.c_str());
}

void make_directories(const fs::path& path) {
    // Stops at "/ext", whose parent is the root: a volume is not a directory to create.
    if (path.parent_path() == path.root_path()) return;
    make_directories(path.parent_path());
    const FRESULT result = f_mkdir(on_drive(path).c_str());
    if (result != FR_EXIST) check(result, path);
}

void write_file(const fs::path& path, std::istream& content) {
    make_directories(path.parent_path());
    FIL file;
    check(f_open(&file, on_drive(path).c_str(), FA_WRITE | FA_CREATE_ALWAYS), path);
    // The last block is usually short and sets the stream's fail state, so the count decides, not
    // the state.
    while (const UINT size = content.read(buffer, sizeof(buffer)).gcount()) {
        UINT written = 0;
        check(f_write(&file, buffer, size, &written), path);
        // FatFs reports a full volume as FR_OK with a short count.
        if (written < size) errx(kExitFailure, "%s: the volume is full", path.c_str());
    }
    // The loop also ends on a read error or a source that never opened; only the end of input
    // counts as success.
    if (!content.eof()) errx(kExitFailure, "%s: cannot read its content", path.c_str());
    // Closing writes out cached data and the directory entry, so it can fail too.
    check(f_close(&file), path);
}

void install(const fs::path& tree, std::string_view volume) {
    if (!fs::exists(tree / volume)) return;
    // In order of their names, so that the same tree gives the same image.
    const std::set<fs::path> sources{fs::recursive_directory_iterator(tree / volume), {}};
    for (const fs::path& source : sources) {
        const fs::path path = "/" / source.lexically_relative(tree);
        if (fs::is_directory(source)) {
            // A directory sorts before its content; making it here also keeps empty ones.
            make_directories(path);
        } else {
            std::ifstream content(source, std::ios::binary);
            write_file(path, content);
        }
    }
}

void create(const std::string& tree) {
    if (!fs::is_directory(tree)) errx(kExitFailure, "%s: not a folder", tree.c_str());
    // FatFs takes sizes above 100 as sectors, not percentages. The second partition gets the rest
    // of the card, and a zero ends the list.
    const LBA_t sizes[] = {kBackupPartitionSectors, sim::kCardSectors - kBackupPartitionSectors, 0,
                           0};
    check(f_fdisk(0, sizes, buffer), "the partition table");
    for (const Volume& volume : kVolumes) {
        const MKFS_PARM options{.fmt = FM_EXFAT};
        check(f_mkfs(volume.drive, &options, buffer, sizeof(buffer)), volume.drive);
        install(tree, volume.name);
    }
}

void put(const std::string& path) {
    write_file(path, std::cin);
}

void get(const std::string& path) {
    FIL file;
    check(f_open(&file, on_drive(path).c_str(), FA_READ), path);
    // The write is the loop's step, so it runs after each checked read; an empty file writes
    // nothing.
    for (UINT size = 0; !f_eof(&file); std::cout.write(buffer, size)) {
        check(f_read(&file, buffer, sizeof(buffer), &size), path);
    }
}

void list(const std::string& path) {
    DIR directory;
    check(f_opendir(&directory, on_drive(path).c_str()), path);
    FILINFO entry;
    // The comma checks each read before looking at the name, which is empty after the last entry.
    while (check(f_readdir(&directory, &entry), path), entry.fname[0]) {
        std::cout << entry.fname << (entry.fattrib & AM_DIR ? "/\n" : "\n");
    }
}

void erase(const std::string& path) {
    check(f_unlink(on_drive(path).c_str()), path);
}

struct Command {
    std::string_view name;
    const char* usage;
    void (*run)(const std::string& argument);
};

constexpr Command kCommands[] = {
    {"create", "create TREE  a new image that holds the folders TREE/bkp and TREE/ext", create},
    {"put", "put PATH     standard input into a file, such as /ext/a/b.txt", put},
    {"get", "get PATH     a file to standard output", get},
    {"list", "list PATH    a directory's names; those of directories end in /", list},
    {"remove", "remove PATH  a file or an empty directory", erase},
};

}  // namespace

int main(int count, char** words) {
    // The count includes the program's name, as in "zelpora-image IMAGE get /ext/a".
    const auto* command = std::ranges::find(kCommands, count == 4 ? words[2] : "", &Command::name);
    if (command == std::end(kCommands)) {
        for (const Command& row : kCommands)
            std::cerr << "zelpora-image IMAGE " << row.usage << "\n";
        return kExitFailure;
    }

    const char* image = words[1];
    const bool opened =
        command->run == create ? disk_create(image, sim::kCardSectors) : disk_open(image);
    if (!opened) err(kExitFailure, "%s", image);
    for (size_t index = 0; index < std::size(kVolumes); ++index) {
        // False delays the real mount until first access, so create can register volumes that are
        // not formatted yet.
        f_mount(&file_systems[index], kVolumes[index].drive, false);
    }

    command->run(words[3]);
    // A failed command has already exited; this catches output that could not be written.
    return std::cout.flush() ? 0 : kExitFailure;
}
