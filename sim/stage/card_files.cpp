/*
 * Reads and writes whole files on the card's two FAT volumes. A `CardFiles` mounts both in its
 * constructor; `read` and `write` turn a path into FatFs's spelling and call FatFs, which comes
 * back through the `disk_` functions at the end to move blocks of `CardMemory`. FatFs hands those
 * functions no object, so they find the memory through the global `card`, which is set only while
 * a `CardFiles` lives.
 */
#include "sim/stage/card_files.h"

// clang-format off
#include "sim/stage/fat_names.h"
#include <ff.h>
#include <diskio.h>
// clang-format on

#include <array>
#include <memory>

namespace sim {
namespace {

struct Volume {
    std::string_view path;
    const char* drive;
};
// The drive numbers index `VolToPart`: "0:" is partition 1 and "1:" partition 2 of the same
// physical drive 0, so the `disk_` functions ignore their drive argument.
constexpr std::array<Volume, 2> kVolumes = {{{"/bkp", "0:"}, {"/ext", "1:"}}};

CardMemory* card;
std::array<FATFS, 2> file_systems;

}  // namespace

CardFiles::CardFiles(CardMemory& memory) : memory_(memory) {
    // Set before mounting, as option 1 makes `f_mount` read the volume at once, through
    // `disk_initialize` and `disk_read`.
    card = &memory;
    mounted_ = true;
    for (size_t index = 0; index < kVolumes.size(); ++index) {
        mounted_ &= f_mount(&file_systems[index], kVolumes[index].drive, 1) == FR_OK;
    }
}

CardFiles::~CardFiles() {
    for (const Volume& volume : kVolumes) f_mount(nullptr, volume.drive, 0);
    memory_.finish();
    card = nullptr;
}

std::string CardFiles::drive_path(const std::string& path) {
    if (path.size() > 2 && path[1] == ':') return path;
    for (const Volume& volume : kVolumes) {
        const std::string root{volume.path};
        // The added slash keeps "/extra" off "/ext". "/ext/a/b" loses the 4 characters of its root
        // and gives "1:/a/b"; "/ext" alone gives "1:/".
        if (path == root || path.starts_with(root + "/")) {
            return volume.drive + (path.size() > root.size() ? path.substr(root.size()) : "/");
        }
    }
    return {};
}

std::optional<std::vector<uint8_t>> CardFiles::read(const std::string& path, size_t limit) {
    FIL file;
    if (f_open(&file, drive_path(path).c_str(), FA_READ) != FR_OK) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    // An empty file gives an empty vector; a file over the limit or a short read gives nothing.
    if (f_size(&file) <= limit) {
        bytes.emplace(f_size(&file));
        UINT read = 0;
        if (f_read(&file, bytes->data(), bytes->size(), &read) != FR_OK || read != bytes->size()) {
            bytes.reset();
        }
    }
    f_close(&file);
    return bytes;
}

bool CardFiles::make_folders(const std::string& path) {
    // Starts behind the root's slash at index 2: "1:/a/b/c" makes "1:/a" and "1:/a/b", and leaves
    // "c" to the caller.
    for (size_t slash = path.find('/', 3); slash != path.npos; slash = path.find('/', slash + 1)) {
        const FRESULT result = f_mkdir(path.substr(0, slash).c_str());
        if (result != FR_OK && result != FR_EXIST) return false;
    }
    return true;
}

bool CardFiles::write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string on_drive = drive_path(path);
    if (on_drive.empty() || !make_folders(on_drive)) return false;
    FIL file;
    if (f_open(&file, on_drive.c_str(), FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) return false;
    UINT written = 0;
    const bool wrote =
        f_write(&file, bytes.data(), bytes.size(), &written) == FR_OK && written == bytes.size();
    // `f_close` stands first so that it runs after a failed write too. It writes out what FatFs
    // still holds, so its own failure counts.
    return f_close(&file) == FR_OK && wrote;
}

}  // namespace sim

// The disk below the stage's FatFs: blocks of the card's memory, with no bus in between.

PARTITION VolToPart[FF_VOLUMES] = {{0, 1}, {0, 2}};

DSTATUS disk_initialize(BYTE) {
    return sim::card ? 0 : STA_NOINIT;
}

DSTATUS disk_status(BYTE) {
    return sim::card ? 0 : STA_NOINIT;
}

DRESULT disk_read(BYTE, BYTE* buffer, LBA_t sector, UINT count) {
    // What waits to be programmed is what a read must see.
    sim::card->finish();
    for (UINT i = 0; i < count; ++i) {
        sim::card->read(sector + i,
                        {buffer + i * sim::CardMemory::kBlockSize, sim::CardMemory::kBlockSize});
    }
    return RES_OK;
}

DRESULT disk_write(BYTE, const BYTE* data, LBA_t sector, UINT count) {
    for (UINT i = 0; i < count; ++i) {
        sim::card->program(sector + i,
                           {data + i * sim::CardMemory::kBlockSize, sim::CardMemory::kBlockSize});
    }
    return RES_OK;
}

DRESULT disk_ioctl(BYTE, BYTE command, void* result) {
    switch (command) {
    // Nothing to do here: blocks still waiting are finished by the next `disk_read` or by the
    // destructor of `CardFiles`.
    case CTRL_SYNC: break;
    case GET_SECTOR_COUNT: *static_cast<LBA_t*>(result) = sim::card->block_count(); break;
    case GET_SECTOR_SIZE: *static_cast<WORD*>(result) = sim::CardMemory::kBlockSize; break;
    case GET_BLOCK_SIZE: *static_cast<DWORD*>(result) = 512; break;
    default: return RES_PARERR;
    }
    return RES_OK;
}
