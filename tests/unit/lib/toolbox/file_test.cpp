/*
 * Exercises file streams, CRC-32 and the MD5 and SHA-256 helpers on files of the simulated card.
 * The fixture starts the storage and opens streams on existing files, so each test writes its
 * files first. Results are compared with literal values, with the same sum taken over memory, or
 * with the host's md5sum and sha256sum. The last test makes the card fail in the middle of a read.
 */
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/digest.h"
#include "lib/toolbox/file_stream.h"
#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using test::read_file;
using test::write_file;

struct ToolboxFile : testing::Test {
    using OwnedStream = daxo::Owned<Stream, stream_free>;

    OwnedStream open(const char* path, FS_AccessMode access = FSAM_READ_WRITE) {
        OwnedStream stream{file_stream_alloc(storage)};
        EXPECT_TRUE(file_stream_open(stream, path, access, FSOM_OPEN_EXISTING));
        return stream;
    }

    Storage* storage = test::start_storage();
};

TEST_F(ToolboxFile, SeekingOutsideAStreamStopsAtItsEnds) {
    write_file("/ext/a", "0123456789");
    const OwnedStream stream = open("/ext/a");
    EXPECT_TRUE(stream_seek(stream, -6, StreamOffsetFromEnd));
    EXPECT_EQ(stream_tell(stream), 4u);
    // From 4, ten more would be 14. The seek stops at the end, 10, and returns false.
    EXPECT_FALSE(stream_seek(stream, 10, StreamOffsetFromCurrent));
    EXPECT_TRUE(stream->eof());
    EXPECT_EQ(stream_size(stream), 10u);
    // Ten minus twenty lies before the start, so the position becomes 0 and the seek again reports
    // false.
    EXPECT_FALSE(stream_seek(stream, -20, StreamOffsetFromEnd));
    EXPECT_EQ(stream_tell(stream), 0u);
    stream->clean();
    EXPECT_EQ(stream_size(stream), 0u);
}

TEST_F(ToolboxFile, ACopyCountsOnlyWhatArrived) {
    const std::string content = test::random_bytes(1300);
    write_file("/ext/a", content);
    write_file("/ext/b", "");
    // The target is open for reading only, so nothing can be written and the count is 0, though
    // the source had 1300 bytes.
    EXPECT_EQ(stream_copy_full(open("/ext/a"), open("/ext/b", FSAM_READ)), 0u);
    EXPECT_EQ(stream_copy(open("/ext/a"), open("/ext/b"), 5000), 1300u);
    EXPECT_EQ(read_file("/ext/b"), content);
}

TEST_F(ToolboxFile, DeleteAndInsertRewritesThroughAScratchFile) {
    // Captures nothing, so that it converts to the plain callback type. A null text makes it fail,
    // which is how the last case below is driven.
    const StreamWriteCB insert = [](Stream* stream, const void* text) {
        return text && stream_write(stream, static_cast<const uint8_t*>(text), 2) == 2;
    };
    const struct {
        size_t deleted;
        // Each case starts at offset 2 of "abcdef". Deleting 10 takes just the four characters
        // there are, deleting 3 takes "cde", and the failed insertion has to leave the file as it
        // was.
        const char *inserted, *result;
    } cases[] = {{10, "XY", "abXY"}, {0, "XY", "abXYcdef"}, {3, "XY", "abXYf"}, {1, {}, "abcdef"}};

    // This takes the scratch name beforehand, so the rewrite has to find another one and leave
    // this file alone.
    write_file("/ext/.scratch.pad", "someone else's");
    for (const auto& c : cases) {
        write_file("/ext/a", "abcdef");
        OwnedStream stream = open("/ext/a");
        stream_seek(stream, 2, StreamOffsetFromStart);
        EXPECT_EQ(stream->delete_and_insert(c.deleted, insert, c.inserted), c.inserted != nullptr);
        // After success the position is behind the inserted text, 2 + 2 = 4. After failure it is
        // back at 2.
        EXPECT_EQ(stream_tell(stream), c.inserted ? 4u : 2u);
        EXPECT_TRUE(file_stream_close(stream));
        EXPECT_EQ(read_file("/ext/a"), c.result);
        EXPECT_FALSE(storage_common_exists(storage, "/ext/.scratch1.pad"));
    }
    EXPECT_EQ(read_file("/ext/.scratch.pad"), "someone else's");
}

TEST_F(ToolboxFile, Crc32ContinuesAndReportsProgress) {
    // The first call's result is the second call's start value, so two pieces give the CRC of
    // "123456789", whose standard check value this is.
    EXPECT_EQ(crc32_calc_buffer(crc32_calc_buffer(0, "1234", 4), "56789", 5), 0xCBF43926u);

    const std::string content = test::random_bytes(1300);
    write_file("/ext/a", content);
    const OwnedFile file{storage};
    ASSERT_TRUE(storage_file_open(file, "/ext/a", FSAM_READ, FSOM_OPEN_EXISTING));
    // The sum below still covers all 1300 bytes, so the calculation has to start at the beginning
    // wherever the file stands.
    storage_file_seek(file, 7, true);
    std::vector<int> progress;
    const auto note = [](uint8_t percent, void* context) {
        static_cast<std::vector<int>*>(context)->push_back(percent);
    };
    EXPECT_EQ(crc32_calc_file(file, note, &progress), crc32_calc_buffer(0, content.data(), 1300));
    // 512 and 1024 of 1300 bytes are 39 and 78 percent, rounded down. The last 276 bytes bring no
    // report.
    EXPECT_EQ(progress, (std::vector{39, 78}));
}

TEST_F(ToolboxFile, DigestsAgreeWithTheHostsTools) {
    const test::HostFolder host;
    const OwnedFile file{storage};
    const daxo::String digest{"untouched"};
    FS_Error error = FSE_OK;
    EXPECT_FALSE(sha256_string_calc_file(file, "/ext/a", digest, &error));
    EXPECT_EQ(error, FSE_NOT_EXIST);
    // A failed calculation leaves the caller's string alone.
    EXPECT_EQ(digest.view(), "untouched");

    for (const size_t size : {0, 70'001}) {
        const std::string content = test::random_bytes(size);
        write_file("/ext/a", content);
        host.write("a", content);
        EXPECT_TRUE(md5_string_calc_file(file, "/ext/a", digest, nullptr));
        // md5sum prints 32 hex digits before the file name, and sha256sum prints 64.
        EXPECT_EQ(digest.view(), host.run("md5sum a").substr(0, 32));

        const std::string sha256 = host.run("sha256sum a").substr(0, 64);
        sha256_string_calc_buffer(reinterpret_cast<const uint8_t*>(content.data()), size, digest);
        EXPECT_EQ(digest.view(), sha256);
        EXPECT_TRUE(sha256_string_calc_file(file, "/ext/a", digest, &error));
        EXPECT_EQ(digest.view(), sha256);
        // In the first round `error` still holds FSE_NOT_EXIST from above, so this shows that
        // success overwrites it.
        EXPECT_EQ(error, FSE_OK);
    }
}

TEST_F(ToolboxFile, ACardErrorFailsADigest) {
    write_file("/ext/a", test::random_bytes(70'001));
    sim::Card& card = test::device().board.card;
    card.fault = sim::Card::Fault::ReadCrc;
    // A hundred blocks of 512 bytes are 51,200, less than the file's 70,001, so the fault strikes
    // during the reading.
    card.blocks_before_fault = 100;
    uint8_t digest[kMd5Size];
    FS_Error error = FSE_OK;
    EXPECT_FALSE(md5_calc_file(OwnedFile{storage}, "/ext/a", digest, &error));
    EXPECT_EQ(error, FSE_INTERNAL);
}

}  // namespace
