#include <gmock/gmock.h>

#include <regex>

#include "applications/services/storage/storage.h"
#include "lib/cli/registry.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

void storage_benchmark(PipeSide* pipe, DaxoString* args, void* context);

namespace {

using testing::HasSubstr;
using testing::Not;

// Room for the passes up to 64 blocks (320 KiB), and not for the 640 KiB of the next.
constexpr uint64_t kRoomLeft = 480 * 1024;

size_t count(const std::string& text, const std::regex& pattern) {
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                std::sregex_iterator()));
}

TEST(StorageBenchmark, AFullVolumeCutsTheLargerPassesShort) {
    Storage* storage = test::start_storage();
    uint64_t free_space = 0;
    bool read_only = false;
    ASSERT_EQ(storage_common_fs_info(storage, "/ext", nullptr, &free_space, &read_only), FSE_OK);
    {
        // Seeking past the end of a file being written gives it the clusters without writing them.
        const OwnedFile filler{storage};
        ASSERT_TRUE(storage_file_open(filler, "/ext/filler.bin", FSAM_WRITE, FSOM_CREATE_ALWAYS));
        ASSERT_TRUE(storage_file_seek(filler, uint32_t(free_space - kRoomLeft), true));
        ASSERT_EQ(storage_file_write(filler, "", 1), 1u);
    }

    const daxo::Owned<CliRegistry, cli_registry_free> registry{cli_registry_alloc()};
    cli_registry_add_command(registry, "storage_benchmark", CliCommandFlagDefault,
                             storage_benchmark, nullptr);
    const std::string output = test::Terminal{registry}.run("storage_benchmark");

    // The six smaller sizes fit and are measured; each larger one reports where it stopped, and the
    // read of the same size finds the file short.
    EXPECT_EQ(count(output, std::regex("(Write|Read) [0-9]+ bytes took [0-9.]+ ms, speed ")), 12u)
        << output;
    EXPECT_THAT(output, HasSubstr("Read 32768 bytes took"));
    for (const int blocks : {128, 256}) {
        const std::string n = std::to_string(blocks);
        const std::string size = std::to_string(blocks * 512);
        const std::regex cut_short("\x1b\\[31mTried to write " + size +
                                   " bytes, wrote [0-9]+\r\n\x1b\\[0m"
                                   "\x1b\\[31mFailed to write " +
                                   n +
                                   " blocks\r\n\x1b\\[0m"
                                   "\x1b\\[31mTried to read " +
                                   size +
                                   " bytes, read [0-9]+\r\n\x1b\\[0m"
                                   "\x1b\\[31mFailed to read " +
                                   n + " blocks\r\n\x1b\\[0m");
        EXPECT_EQ(count(output, cut_short), 1u) << output;
    }
    EXPECT_THAT(output, Not(HasSubstr("mismatch")));
}

}  // namespace
