// Cards that are full, faulty, blank or damaged, and formatting them.

#include "tests/unit/harness/volumes.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::read_file;
using test::write_file;
using Fault = sim::Card::Fault;

// Storage is not started by the fixture itself, so that a test can first spoil the card or its
// image and then call start().
class StorageVolumes : public testing::Test {
protected:
    void start() { storage_ = test::start_storage(); }

    SDInfo info(const char* path) {
        SDInfo info;
        EXPECT_EQ(storage_sd_info(storage_, path, &info), FSE_OK);
        return info;
    }

    uint64_t free_bytes(const char* path) {
        uint64_t bytes = 0;
        bool read_only;
        EXPECT_EQ(storage_common_fs_info(storage_, path, nullptr, &bytes, &read_only), FSE_OK);
        return bytes;
    }

    /// Seeking claims the room without writing it.
    void fill_backup_but_for(uint32_t bytes) {
        // The backup volume refuses writes until this is called.
        storage_backup_set_readonly(storage_, false);
        const OwnedFile filler{storage_};
        ASSERT_TRUE(storage_file_open(filler, "/bkp/filler", FSAM_WRITE, FSOM_CREATE_NEW));
        // The free space is taken with the filler already open, so the seek leaves exactly `bytes`
        // free.
        ASSERT_TRUE(storage_file_seek(filler, free_bytes("/bkp") - bytes, true));
    }

    // Random bytes, so that a lost or swapped piece would show. At 100,000 bytes it is larger than
    // the 65,536 that the test of a full volume leaves free.
    const std::string content_ = test::random_bytes(100'000);
    sim::Card& card_ = test::device().board.card;
    Storage* storage_ = nullptr;
};

TEST_F(StorageVolumes, AFullVolumeIsAnErrorAndCostsNoSource) {
    constexpr uint32_t kRoom = 64 * 1024;
    start();
    write_file("/ext/tree/source", content_);
    fill_backup_but_for(kRoom);

    EXPECT_EQ(storage_common_copy(storage_, "/ext/tree/source", "/bkp/copy"), FSE_DENIED);
    EXPECT_EQ(storage_common_rename(storage_, "/ext/tree/source", "/bkp/copy"), FSE_DENIED);
    // Exactly the same room as before means that the failed copy and rename left no partial file
    // behind.
    EXPECT_EQ(free_bytes("/bkp"), kRoom);

    const OwnedFile file{storage_};
    ASSERT_TRUE(storage_file_open(file, "/bkp/copy", FSAM_WRITE, FSOM_CREATE_NEW));
    // The write stops at 65,536 of 100,000 bytes and returns that count; the reason has to be
    // asked for separately.
    EXPECT_EQ(storage_file_write(file, content_.data(), content_.size()), kRoom);
    EXPECT_EQ(storage_file_get_error(file), FSE_DENIED);
    storage_file_close(file);
    EXPECT_FALSE(
        storage_simply_write_entire_file(storage_, "/bkp/copy", content_.data(), kRoom + 1));

    // Gives the room back, so that the rename of the tree starts with 64 KiB again and fails on
    // its way, not at once.
    storage_common_remove(storage_, "/bkp/copy");
    EXPECT_EQ(storage_common_rename(storage_, "/ext/tree", "/bkp/tree"), FSE_DENIED);
    // Compared inside EXPECT_TRUE, which keeps 100,000 random bytes out of a failure message.
    EXPECT_TRUE(read_file("/ext/tree/source") == content_);
    test::expect_clean_volumes();
}

struct CardFault {
    const char* name;
    Fault fault;
    // How many blocks still pass before the fault sets in, so that it strikes once the rename is
    // under way.
    uint64_t blocks_before;
};

class StorageCardFault : public StorageVolumes, public testing::WithParamInterface<CardFault> {};

TEST_P(StorageCardFault, FailsARenameAndKeepsItsSource) {
    start();
    write_file("/ext/source", content_);
    // Set only after the source is written, which must reach the card whole.
    card_.fault = GetParam().fault;
    card_.blocks_before_fault = GetParam().blocks_before;

    EXPECT_EQ(storage_common_rename(storage_, "/ext/source", "/ext/moved"), FSE_INTERNAL);
    // Read from the image, since the card itself is still faulty.
    EXPECT_TRUE(test::get_from_image("/ext/source") == content_);
}

INSTANTIATE_TEST_SUITE_P(, StorageCardFault,
                         testing::Values(CardFault{"Reading", Fault::ReadCrc, 50},
                                         CardFault{"Writing", Fault::WriteCrc, 50},
                                         CardFault{"Stalling", Fault::Stall, 50}),
                         [](const auto& info) { return info.param.name; });

TEST_F(StorageVolumes, ACloseReportsTheLastSectorsFailure) {
    start();
    const OwnedFile file{storage_};
    ASSERT_TRUE(storage_file_open(file, "/ext/a", FSAM_WRITE, FSOM_CREATE_NEW));
    EXPECT_EQ(storage_file_write(file, "x", 1), 1u);
    // The byte written above was accepted without reaching the card, so the fault set now first
    // shows in the close. The error can still be read from the closed file.
    card_.fault = Fault::WriteCrc;
    EXPECT_FALSE(storage_file_close(file));
    EXPECT_EQ(storage_file_get_error(file), FSE_INTERNAL);
}

TEST_F(StorageVolumes, ACardErrorIsNotTheEndOfADirectory) {
    start();
    for (char name = 'a'; name < 'k'; ++name) write_file(std::string("/ext/dir/") + name, "");
    const OwnedFile directory{storage_};
    ASSERT_TRUE(storage_dir_open(directory, "/ext/dir"));
    // Set after the directory was opened, so that the fault hits the reading of its entries.
    card_.fault = Fault::ReadCrc;
    while (storage_dir_read(directory, nullptr, nullptr, 0)) continue;
    // storage_dir_read() returns false both at the end and on a failure; only the error tells them
    // apart.
    EXPECT_EQ(storage_file_get_error(directory), FSE_INTERNAL);
}

TEST_F(StorageVolumes, WithoutACardNothingIsReady) {
    // The card has to be silent before storage starts, as its initialisation is what fails here.
    card_.fault = Fault::Silent;
    start();
    EXPECT_TRUE(test::wait_for_console("Storage bsp init failed: 1"));
    EXPECT_EQ(storage_common_mkdir(storage_, "/data/a"), FSE_NOT_READY);
    EXPECT_EQ(storage_sd_make_filesystem(storage_, "/"), FSE_INTERNAL);
    EXPECT_TRUE(test::wait_for_console("disk_ioctl failed: 3"));
}

TEST_F(StorageVolumes, PartitionsABlankCard) {
    test::blank_image();
    start();
    EXPECT_TRUE(test::wait_for_console("Backup mount failed: not ready"));
    EXPECT_EQ(storage_sd_status(storage_, "/ext"), FSE_NOT_READY);
    // Partitioning concerns the whole card, so only "/" is accepted and the path of a single
    // volume is refused.
    EXPECT_EQ(storage_sd_make_filesystem(storage_, "/ext"), FSE_INVALID_NAME);
    EXPECT_EQ(storage_sd_make_filesystem(storage_, "/"), FSE_OK);

    // The new volumes are checked after a restart, when storage has to find them on the card by
    // itself.
    test::after_reset([] {
        Storage* storage = test::start_storage();
        SDInfo backup;
        EXPECT_EQ(storage_sd_info(storage, "/bkp", &backup), FSE_OK);
        EXPECT_STREQ(sd_api_get_fs_type_text(backup.fs_type), "EXFAT");
        // In KiB: 256 MiB, give or take one MiB.
        EXPECT_NEAR(backup.kb_total, 256 * 1024, 1024);
        write_file("/ext/a", "x");
        test::expect_clean_volumes();
    });
    test::device().machine.reset();
    daxo_delay_ms(1);
}

TEST_F(StorageVolumes, FormatsAVolumeThatDoesNotMount) {
    // Both changes go into the image before storage starts and mounts it.
    test::put_on_image("/bkp/key", "kept");
    test::wreck_volume("/ext");
    start();
    EXPECT_TRUE(test::wait_for_console("External mount failed: not ready"));

    EXPECT_EQ(storage_sd_format(storage_, "/ext"), FSE_OK);
    // FAT32 keeps a label in capitals.
    EXPECT_STRCASEEQ(info("/ext").label, "Pellarn SD");
    EXPECT_STRNE(info("/ext").product_name, "");
    // The label and the file of the other volume show that formatting "/ext" did not touch it.
    EXPECT_STREQ(info("/bkp").label, "");
    EXPECT_EQ(read_file("/bkp/key"), "kept");
    write_file("/ext/a", "x");
}

TEST_F(StorageVolumes, MountsNothingWhenTheFirstPartitionIsTooBig) {
    // Makes the partition of "/ext" the first.
    const std::string image = test::device().machine.state.path("emmc.img");
    // The partition table of an MBR starts at byte 446 with entries of 16 bytes, so this copies
    // the second entry, at 462, over the first. Without notrunc, dd would cut the image off behind
    // the bytes it wrote.
    test::HostFolder().run(
        "dd status=none bs=1 count=16 skip=462 seek=446 conv=notrunc if=" + image + " of=" + image);
    start();
    EXPECT_TRUE(test::wait_for_console("probably old partition table, size: 3839MiB"));
    // Neither volume is mounted, although only the table was changed and not their contents.
    EXPECT_EQ(storage_sd_status(storage_, "/bkp"), FSE_NOT_READY);
    EXPECT_EQ(storage_sd_status(storage_, "/ext"), FSE_NOT_READY);
}

}  // namespace
