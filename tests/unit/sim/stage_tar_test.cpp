// The stand-in update stage's reading of a resources archive, against archives that tar makes.
#include <random>

#include "sim/stage/tar_entries.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Runs the host's tar in a temporary folder and takes the archive from its standard output. The
// nested path is longer than the 100 bytes of a ustar name field, so tar has to split it between
// the name and the prefix.
std::vector<uint8_t> archive_by_tar(const char* options) {
    const test::HostFolder folder;
    folder.write("greeting.txt", "hello\n");
    folder.run("mkdir -p apps_assets/long_folder_name_that_needs_more_than_the_hundred_bytes_of_"
               "a_plain_name_field/and_then_some_more && echo x > apps_assets/long_folder_name_"
               "that_needs_more_than_the_hundred_bytes_of_a_plain_name_field/and_then_some_more/"
               "file_behind_the_prefix.txt");
    return bytes_of(folder.run(std::string("tar --format=ustar --owner=0 --group=0 ") + options +
                               " -cf - greeting.txt apps_assets"));
}

TEST(StageTar, ReadsWhatTarWritesPlainOrCompressed) {
    for (const char* options : {"", "-z"}) {
        const auto entries = sim::read_tar(archive_by_tar(options));
        ASSERT_TRUE(entries) << options;
        // Five entries: the greeting, three nested folders and the file inside them.
        ASSERT_EQ(entries->size(), 5u) << options;
        EXPECT_EQ((*entries)[0].name, "greeting.txt");
        EXPECT_EQ((*entries)[0].data, bytes_of("hello\n"));
        EXPECT_TRUE((*entries)[1].is_folder);
        // Compares from the last slash on, which is enough to show that the end of the split path
        // survived.
        EXPECT_EQ((*entries)[4].name.substr((*entries)[4].name.rfind('/')),
                  "/file_behind_the_prefix.txt");
        EXPECT_EQ((*entries)[4].data, bytes_of("x\n"));
    }
}

// Cut archives, tried at every 97th length from 0, may give any result as long as reading them
// returns. Archives with one changed byte may be refused or read, but must not yield more entries
// than were packed.
TEST(StageTar, DamagedArchivesGiveNothingOrWhatTheyHold) {
    for (const char* options : {"", "-z"}) {
        const std::vector<uint8_t> archive = archive_by_tar(options);
        for (size_t size = 0; size < archive.size(); size += 97) {
            (void)sim::read_tar({archive.data(), size});
        }
        // The fixed seed damages the same bytes in each run, so a failure can be repeated.
        std::mt19937 random{7};
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> damaged = archive;
            // The mask lies between 1 and 255, never 0, so the chosen byte really changes.
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            if (const auto entries = sim::read_tar(damaged)) {
                EXPECT_LE(entries->size(), 5u);
            }
        }
    }
}

}  // namespace
