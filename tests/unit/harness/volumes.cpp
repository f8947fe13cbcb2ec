/*
 * Gives a case two ways to the device's files: through the running storage service, or straight to
 * the card's image on the host, where a helper program or raw sector access does the work. The raw
 * calls find a volume by its entry in the image's partition table.
 */
#include "tests/unit/harness/volumes.h"

#include <gmock/gmock.h>

#include <fstream>

#include "sim/board/factory_image.h"
#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// 64 bits wide so that byte offsets do not overflow: sector 8,388,608 already lies at 4 GiB.
constexpr uint64_t kSectorSize = 512;

fs::path image() {
    return device().machine.state.path("emmc.img");
}

std::string image_tool(const char* command, const std::string& path) {
    return "zelpora-image '" + image().string() + "' " + command + " '" + path + "'";
}

// Filled straight from the bytes of a table entry, so the order and width of the fields must stay.
struct Partition {
    uint32_t first_sector;
    uint32_t sectors;
};

Partition partition_of(std::string_view volume) {
    constexpr int kFirstEntrysSectors = 454;
    constexpr int kEntrySize = 16;
    Partition partition{};
    // "/ext" is the second entry, read at 454 + 16 = 470; any other name reads the first.
    std::ifstream(image(), std::ios::binary)
        .seekg(kFirstEntrysSectors + (volume == "/ext" ? kEntrySize : 0))
        .read(reinterpret_cast<char*>(&partition), sizeof(partition));
    return partition;
}

}  // namespace

Storage* start_storage() {
    if (!daxo_record_exists(RECORD_STORAGE)) {
        start_service("power_srv");
        start_service("storage");
    }
    return static_cast<Storage*>(daxo_record_open(RECORD_STORAGE));
}

void write_file(const std::string& path, std::string_view content) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    storage_simply_mkpath(storage, fs::path(path).parent_path().c_str());
    ASSERT_TRUE(storage_file_open(file, path.c_str(), FSAM_WRITE, FSOM_CREATE_ALWAYS)) << path;
    ASSERT_EQ(storage_file_write(file, content.data(), content.size()), content.size()) << path;
    ASSERT_TRUE(storage_file_close(file)) << path;
}

std::optional<std::string> read_file(const std::string& path) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path.c_str(), FSAM_READ, FSOM_OPEN_EXISTING)) return {};
    std::string content(storage_file_size(file), '\0');
    // Keeps only what was read, if that is less than the size.
    content.resize(storage_file_read(file, content.data(), content.size()));
    return content;
}

void put_on_image(const std::string& path, std::string_view content) {
    const HostFolder folder;
    folder.write("content", content);
    folder.run(image_tool("put", path) + " < content");
}

std::string get_from_image(const std::string& path) {
    return HostFolder().run(image_tool("get", path));
}

void blank_image() {
    const auto size = fs::file_size(image());
    // Cutting to nothing and growing again leaves zeros throughout, at the old size.
    fs::resize_file(image(), 0);
    fs::resize_file(image(), size);
}

void wreck_volume(std::string_view volume) {
    // Opened for reading too, as writing alone would truncate the image.
    std::fstream(image(), std::ios::binary | std::ios::in | std::ios::out)
            .seekp(partition_of(volume).first_sector * kSectorSize)
        << std::string(kSectorSize, '\0');
}

void expect_clean_volumes() {
    const fs::path copy = device().machine.state.path("volume.img");
    for (const char* volume : {"/bkp", "/ext"}) {
        const auto [first_sector, sectors] = partition_of(volume);
        // fsck.exfat gets the volume on its own, cut out of the image; `-n` keeps it from
        // repairing the copy.
        sim::copy_sparsely(image(), copy, first_sector * kSectorSize, sectors * kSectorSize);
        EXPECT_THAT(HostFolder().run("fsck.exfat -n '" + copy.string() + "' 2>&1"),
                    testing::HasSubstr(": clean."))
            << volume;
    }
}

}  // namespace test
