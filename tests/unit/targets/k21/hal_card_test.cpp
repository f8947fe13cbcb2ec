/*
 * Tests the SD/eMMC driver and its disk glue against a simulated card backed by an image file. The
 * fixture brings the card up, passes data through one shared buffer, and can read the image
 * directly, so a write is checked without trusting the driver's own read. It also records the
 * commands that the card receives, which shows how a transfer was split or that none took place.
 * Faults set on the card drive the error paths, after which most tests check whether the driver
 * still counts the card as alive.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"
#include "targets/k21/daxo_hal/sdmmc/host.h"
#include "targets/k21/fatfs/fatfs.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

using Fault = sim::Card::Fault;
using Kind = sim::Card::Kind;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr size_t kBlock = 512;
constexpr size_t kTimeoutMs = 1000;
constexpr uint32_t kAddress = 2'000'000;  // Far from whatever a fresh image holds.

class HalCard : public testing::Test {
protected:
    // Clears the recorded commands at the end, so that a test sees just those of its own
    // transfers. It may be called again to revive a card or to start a changed one.
    void bring_up() {
        ASSERT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorNone);
        ASSERT_EQ(daxo_hal_sdmmc_get_card_info(&info), DaxoHalSdErrorNone);
        commands.clear();
    }

    // `data` has to be whole blocks, as a remainder would be cut off by the division. `misalign`
    // shifts the start within the buffer to leave its 4-byte alignment.
    DaxoHalSdError write(const std::string& data, uint32_t address, size_t misalign = 0) {
        std::ranges::copy(data, buffer + misalign);
        return daxo_hal_sdmmc_write_blocks(buffer + misalign, address, data.size() / kBlock,
                                           kTimeoutMs);
    }

    std::string read(uint32_t address, uint32_t count, size_t misalign = 0) {
        // Overwrites what an earlier write or read left in the shared buffer, which could
        // otherwise pass for data from the card.
        std::ranges::fill(buffer, 0xEE);
        EXPECT_EQ(daxo_hal_sdmmc_read_blocks(buffer + misalign, address, count, kTimeoutMs),
                  DaxoHalSdErrorNone);
        return {buffer + misalign, buffer + misalign + count * kBlock};
    }

    // Reads the card's backing file without the driver. Bytes that cannot be read stay zero.
    std::string in_image(uint32_t address, uint32_t count) const {
        std::string data(count * kBlock, '\0');
        std::ifstream(image).seekg(address * kBlock).read(data.data(), data.size());
        return data;
    }

    // Eight blocks for the largest transfer and one more as room for a misaligned start.
    alignas(4) static inline uint8_t buffer[9 * kBlock];
    sim::Card& card = test::device().board.card;
    const sim::Sdmmc& host = test::device().chip.sdmmc1;
    const std::filesystem::path image = test::device().machine.state.path("emmc.img");
    const std::string data = test::random_bytes(8 * kBlock);
    std::vector<unsigned> commands;  ///< But for the status polls.
    DaxoHalSdInfo info{};
    // Declared after `commands`, so the listener ends before the vector that it fills is
    // destroyed. Command 13 is left out because the number of polls depends on timing.
    const sim::Listening commanded = card.commanded.listen_scoped([this](unsigned index, uint32_t) {
        if (index != 13) commands.push_back(index);
    });
};

TEST_F(HalCard, EmmcComesUpInTheBestModeThatItOffers) {
    // Before the first bring-up there is no card to describe.
    EXPECT_EQ(daxo_hal_sdmmc_get_card_info(&info), DaxoHalSdErrorCardAbsent);

    // Each case takes away the fastest mode that was still offered, and the driver must settle for
    // the next one.
    const std::tuple<uint8_t, uint32_t, bool> cases[] = {
        {0b111, 40'000'000, true}, {0b011, 40'000'000, false}, {0b001, 400'000, false}};
    for (const auto& [speed_modes, clock_hz, ddr] : cases) {
        card.speed_modes = speed_modes;
        bring_up();
        EXPECT_EQ(host.mode().data_lines, 4u);
        EXPECT_EQ(host.mode().clock_hz, clock_hz);
        EXPECT_EQ(host.mode().ddr, ddr);
        // Compares real data in each mode, as a mode that was set but does not work would show
        // only in a transfer.
        EXPECT_EQ(read(0, 2), in_image(0, 2));
    }

    EXPECT_EQ(info.type, DaxoHalSdTypeMMCHighCapacity);
    EXPECT_EQ(info.logical_block_count, std::filesystem::file_size(image) / kBlock);
    EXPECT_STREQ(info.oem_id, "ZP");
    EXPECT_STREQ(info.product_name, "SIMMC");
    EXPECT_THAT((std::vector<uint32_t>{info.manufacturer_id, info.product_revision_major,
                                       info.product_revision_minor, info.product_serial_number,
                                       info.manufacturing_year, info.manufacturing_month}),
                ElementsAre(0x7A, 1, 2, 0xC0FFEE, 2025, 6));
    EXPECT_THAT(test::console(), testing::Not(HasSubstr("failed")));
}

TEST_F(HalCard, SdCardsWorkInItsPlace) {
    card.set_kind(Kind::Sd);
    bring_up();
    EXPECT_TRUE(test::wait_for_console("MMC init failed, trying SD card"));
    EXPECT_EQ(std::tuple(info.version, info.type, info.speed),
              std::tuple(DaxoHalSdVersion2, DaxoHalSdTypeHCXC, DaxoHalSdSpeedHigh));
    EXPECT_EQ(info.logical_block_count, std::filesystem::file_size(image) / kBlock);
    EXPECT_EQ(host.mode().data_lines, 4u);
    EXPECT_EQ(write(data, kAddress), DaxoHalSdErrorNone);

    card.set_kind(Kind::OldSd);
    bring_up();
    EXPECT_EQ(std::tuple(info.version, info.type, info.speed),
              std::tuple(DaxoHalSdVersion1, DaxoHalSdTypeSC, DaxoHalSdSpeedNormal));
    EXPECT_EQ(info.logical_block_count, (1 << 30) / kBlock);
    // The old card reads what the newer one wrote, since both use the same image. Block 2,000,000
    // still lies within its 1 GiB, which is 2,097,152 blocks.
    EXPECT_EQ(read(kAddress, 8), data);
}

TEST_F(HalCard, SmallEmmcIsAddressedInBytesAndSizedByItsCsd) {
    card.set_kind(Kind::OldEmmc);
    bring_up();
    EXPECT_EQ(info.type, DaxoHalSdTypeMMCLowCapacity);
    EXPECT_EQ(info.logical_block_count, (1 << 30) / kBlock);
    EXPECT_TRUE(host.mode().ddr);
    EXPECT_EQ(write(data, kAddress), DaxoHalSdErrorNone);
    // Checks the image as well as the read. A driver that wrongly sent block numbers would write
    // to and read from the same wrong place, and the read alone would pass.
    EXPECT_EQ(in_image(kAddress, 8), data);
    EXPECT_EQ(read(kAddress, 8), data);
}

TEST_F(HalCard, SilentCardFailsBothSequences) {
    card.fault = Fault::Silent;
    EXPECT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorOther);
    EXPECT_FALSE(daxo_hal_sd_alive());
    EXPECT_TRUE(test::wait_for_console("SD card init failed"));
}

TEST_F(HalCard, CardThatNeverPowersUpIsGivenUpAfterItsPolls) {
    const auto polls = [this](unsigned index) { return std::ranges::count(commands, index); };
    // Zero makes the card never report that it is powered up.
    card.polls_until_powered_up = 0;
    EXPECT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorOther);
    EXPECT_TRUE(test::wait_for_console("sdmmc_mmc_power_on failed with error 0x00000017"));
    // Command 1 is the eMMC's power-up poll; the SD card's below is 41. Each is given up after
    // 65,535 tries.
    EXPECT_EQ(polls(1), 65'535);

    card.set_kind(Kind::Sd);
    commands.clear();
    EXPECT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorInvalidVoltRange);
    EXPECT_TRUE(test::wait_for_console("sdmmc_power_on failed with error 0x00000017"));
    EXPECT_EQ(polls(41), 65'535);
    EXPECT_FALSE(daxo_hal_sd_alive());

    // The boundary: a card that is ready at the last permitted poll is still accepted.
    card.polls_until_powered_up = 65'535;
    EXPECT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorNone);
}

TEST_F(HalCard, AlignedRunIsOneCommandAndUnalignedGoesByTheBlock) {
    for (const bool have_rtos : {false, true}) {
        daxo_hal_sdmmc_init(have_rtos);
        bring_up();
        // The second round uses other blocks, so that it cannot pass on data from the first.
        const uint32_t address = kAddress + 100 * have_rtos;
        EXPECT_EQ(write(data, address), DaxoHalSdErrorNone);
        EXPECT_EQ(in_image(address, 8), data);
        EXPECT_EQ(read(address, 8), data);
        // One multi-block write and one multi-block read, each closed by the stop command 12.
        EXPECT_THAT(commands, ElementsAre(25, 12, 18, 12));

        commands.clear();
        EXPECT_EQ(write(data.substr(0, 3 * kBlock), address + 8, 1), DaxoHalSdErrorNone);
        EXPECT_EQ(read(address + 8, 3, 2), data.substr(0, 3 * kBlock));
        // Misaligned buffers cost a single-block command for each block: three writes, then three
        // reads.
        EXPECT_THAT(commands, ElementsAre(24, 24, 24, 17, 17, 17));
    }
}

TEST_F(HalCard, RangeIsCheckedWithoutTouchingTheCard) {
    bring_up();
    const uint32_t end = info.logical_block_count;
    // A count of zero succeeds even beyond the end, as there is nothing to transfer.
    EXPECT_EQ(daxo_hal_sdmmc_read_blocks(buffer, end + 5, 0, kTimeoutMs), DaxoHalSdErrorNone);
    // Eight blocks from `end - 7` reach one block too far.
    EXPECT_EQ(write(data, end - 7), DaxoHalSdErrorParam);
    // In 32 bits this start plus 8 wraps round to 4, so a check that adds the two without care
    // would let it through.
    EXPECT_EQ(write(data, UINT32_MAX - 3), DaxoHalSdErrorParam);
    EXPECT_THAT(commands, ElementsAre());
    EXPECT_TRUE(test::wait_for_console("Address out of range"));

    EXPECT_TRUE(daxo_hal_sd_alive());
    // The last eight blocks of the card, which just fit. The refused calls before have not harmed
    // the card.
    EXPECT_EQ(write(data, end - 8), DaxoHalSdErrorNone);
    EXPECT_EQ(read(end - 8, 8), data);
}

TEST_F(HalCard, FailedTransferKillsTheCardUntilTheNextBringUp) {
    const std::tuple<Fault, bool, DaxoHalSdError, const char*> cases[] = {
        {Fault::ReadCrc, false, DaxoHalSdErrorDataCrcFail, "error 0x00000002 for 8 blocks"},
        {Fault::WriteCrc, true, DaxoHalSdErrorDataCrcFail, "error 0x00000002 for 8 blocks"},
        {Fault::Stall, false, DaxoHalSdErrorDataTimeout, "error 0x00000008 for 8 blocks"},
        {Fault::Silent, true, DaxoHalSdErrorOther, "sdmmc_write_blocks_dma call failed for 8"},
    };
    for (const auto& [fault, writes, error, log] : cases) {
        // Needed in each round, because the fault of the round before has left the card unusable.
        bring_up();
        card.fault = fault;
        card.blocks_before_fault = 3;
        EXPECT_EQ(writes ? write(data, kAddress)
                         : daxo_hal_sdmmc_read_blocks(buffer, kAddress, 8, kTimeoutMs),
                  error);
        EXPECT_TRUE(test::wait_for_console(log));
        // The disk glue reports the dead card as not initialised and refuses even a sync.
        EXPECT_EQ(disk_status(0), STA_NOINIT);
        EXPECT_EQ(disk_ioctl(0, CTRL_SYNC, nullptr), RES_NOTRDY);
        card.fault = Fault::None;
    }
    bring_up();
    // The failed write had stored three blocks before its fault, and they stay. The fourth was
    // never written and still reads as zeros.
    EXPECT_EQ(read(kAddress, 4), data.substr(0, 3 * kBlock) + std::string(kBlock, '\0'));
}

TEST_F(HalCard, DataThatComesAfterTheTimeoutLeavesTheBufferAlone) {
    bring_up();
    std::ranges::fill(buffer, 0xEE);
    card.fault = Fault::Stall;
    // The timeout of 10 ms ends the call while the card still owes its data.
    EXPECT_EQ(daxo_hal_sdmmc_read_blocks(buffer, kAddress, 8, 10), DaxoHalSdErrorTimeout);
    EXPECT_FALSE(daxo_hal_sd_alive());

    card.fault = Fault::None;
    daxo_delay_ms(200);
    // Those blocks hold zeros in a fresh image, so late data would show against the 0xEE. The
    // caller may reuse its buffer after a timeout, so nothing may write to it any more.
    EXPECT_THAT(buffer, testing::Each(0xEE));
}

TEST_F(HalCard, WriteWaitsForTheCardAndFailsIfItNeverFinishes) {
    bring_up();
    card.fault = Fault::StaysBusy;
    const uint32_t start = daxo_get_tick();
    EXPECT_EQ(daxo_hal_sdmmc_write_blocks(buffer, kAddress, 2, 30), DaxoHalSdErrorTimeout);
    EXPECT_GE(daxo_get_tick() - start, 30u);
    // Unlike a failed transfer, a card that stays busy is not given up, and the write below works
    // without a new bring-up.
    EXPECT_TRUE(daxo_hal_sd_alive());

    card.fault = Fault::None;
    EXPECT_EQ(write(data, kAddress), DaxoHalSdErrorNone);
}

TEST_F(HalCard, PowerCutKeepsOnlyTheBlocksThatWereProgrammed) {
    bring_up();
    card.memory.cut_power_after(3);
    // The write runs in a child process that dies at the power cut. The image is a file, so the
    // parent can then see what had been stored.
    EXPECT_DEATH(write(data, kAddress), "");
    EXPECT_EQ(in_image(kAddress, 8), data.substr(0, 3 * kBlock) + std::string(5 * kBlock, '\0'));
}

TEST_F(HalCard, ErrorBitsTranslateOnlyOneAtATime) {
    // 0xA combines 0x2 and 0x8, which have translations of their own, yet together they give the
    // general error.
    const std::pair<uint32_t, DaxoHalSdError> cases[] = {
        {0x1, DaxoHalSdErrorOther},        {0x4, DaxoHalSdErrorOther},
        {0xA, DaxoHalSdErrorOther},        {0x2000, DaxoHalSdErrorIllegalCmd},
        {0x20000000, DaxoHalSdErrorInUse}, {0x80000000, DaxoHalSdErrorTimeout}};
    for (const auto& [bits, error] : cases) EXPECT_EQ(sdmmc::translate_sd_error(bits), error);
}

TEST_F(HalCard, DiskGlueDescribesTheCardAndHasTwoDrives) {
    bring_up();
    DWORD count = 0;
    // The second element is a guard: the call must write one WORD and no more.
    WORD sizes[2] = {0, 0xAAAA};
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, &count), RES_OK);
    EXPECT_EQ(count, info.logical_block_count);
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_SIZE, sizes), RES_OK);
    EXPECT_THAT(sizes, ElementsAre(512, 0xAAAA));
    EXPECT_EQ(disk_ioctl(0, 5, &count), RES_PARERR);

    char paths[3][4] = {};
    // Drives 0 and 1 get their paths. Drive 2 is refused, and its path stays empty.
    for (size_t drive = 0; drive < 3; ++drive)
        EXPECT_EQ(fatfs_init(paths[drive], drive), drive < 2);
    EXPECT_THAT((std::vector<std::string>{paths[0], paths[1], paths[2]}),
                ElementsAre("0:/", "1:/", ""));
}

}  // namespace
