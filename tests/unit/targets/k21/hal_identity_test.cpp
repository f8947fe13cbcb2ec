/*
 * Checks what the device reports about itself from its one-time programmable memory, its chip id
 * and its flash size register. The cases write the simulated memory, call daxo_hal_version_init to
 * have it read anew, and compare the properties gathered as text. A freshly made device, a blank
 * chip and a chip with a single block are covered, along with the limits of programming a block.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <numeric>

#include "sim/chip/memory.h"
#include "sim/device.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Header, timestamp, MAC address, model, version, target, body, connect.
constexpr char kBlock1[] = "\x13\x37\x01\x00"
                           "\x00\x00\x00\xF0"
                           "\x02\x0A\x0B\x0C\x0D\x0E"
                           "MODEL-XL"
                           "\xFF\x15\x64\x07";
// 4 + 4 + 6 + 8 + 4 bytes; sizeof would also count the string's terminating zero.
constexpr size_t kBlock1Size = 26;

/// One "key=value" a line, and "end" behind the property marked as the last.
std::string properties(char separator = '_') {
    std::string text;
    // Captures nothing, so that it can be passed as a plain callback; the text to append to
    // arrives through the context pointer.
    const auto add = [](const char* key, const char* value, bool last, void* lines) {
        *static_cast<std::string*>(lines) +=
            key + ("=" + (value + std::string(last ? "\nend" : "\n")));
    };
    daxo_hal_info_get(add, separator, &text);
    return text;
}

/// A chip from before the factory, with the id 00 01 ... 0b.
void blank_chip() {
    const std::span page = sim::memory::otp();
    // Erased memory reads as 0xFF, which is how a block that was never programmed looks.
    std::ranges::fill(page.first(OTP_SIZE), 0xFF);
    std::iota(&page[0x700], &page[0x70C], 0);
    // Has to come last, so that the version code sees the erased blocks and no longer those of the
    // fresh device.
    daxo_hal_version_init();
}

TEST(HalIdentity, AFreshDeviceHasAllFourBlocks) {
    // The 112 hex digits stand for 56 bytes. The final "end$" also proves that the property marked
    // as the last really is the last.
    EXPECT_THAT(
        properties(),
        testing::ContainsRegex("u5_otp1_valid=true\nu5_otp1_model=ZELPORA1\n"
                               "u5_otp1_version_code=1.K22.B1.C1\n.*"
                               "u5_otp2_valid=true\nu5_otp2_color=1\n.*"
                               "u5_otp3_valid=true\nu5_otp3_curve=1\nu5_otp3_pubkey=[0-9a-f]{112}\n"
                               "u5_otp4_valid=true\n.*u5_otp4_otp2_sig=[0-9a-f]{112}\nend$"));
    EXPECT_EQ(memcmp(daxo_hal_version_get_otp_mcu_uid(), daxo_hal_version_uid(), 12), 0);
}

TEST(HalIdentity, ABlankChipAnswersWithFallbacks) {
    blank_chip();
    EXPECT_TRUE(test::wait_for_console("OTP1: empty, OTP2: empty, OTP3: empty, OTP4: empty"));
    // The target falls back to 22 here, although the property u5_otp1_target below reports 0 for
    // the empty block.
    EXPECT_EQ(daxo_hal_version_get_hw_target(), 22);
    // The id bytes 00 to 0b are printed from last to first, hence 0b0a...00.
    EXPECT_THAT(properties(), testing::MatchesRegex(R"(u5_firmware_commit=[0-9a-f]{8}
u5_firmware_branch=.*
u5_firmware_commit_dirty=(true|false)
u5_firmware_version=.*
u5_firmware_builddate=.*
u5_firmware_target=22
u5_firmware_api_major=0
u5_firmware_api_minor=0
u5_firmware_origin_fork=.*
u5_firmware_origin_git=.*
u5_usb_mac=02:00:00:02:00:06
u5_hardware_uid=0b0a09080706050403020100
u5_otp1_valid=false
u5_otp1_model=Unknown
u5_otp1_version_code=Unknown
u5_otp1_version=0
u5_otp1_target=0
u5_otp1_body=0
u5_otp1_connect=0
u5_otp1_timestamp=0
u5_otp2_valid=false
u5_otp2_color=0
u5_otp2_region=0
u5_otp2_timestamp=0
u5_otp3_valid=false
u5_otp3_curve=0
u5_otp3_pubkey=null
u5_otp4_valid=false
u5_otp4_mcu_uid=null
u5_otp4_otp1_sig=null
u5_otp4_otp2_sig=null
end)"));
    // The separator changes more than the punctuation: with a dot some keys gain a part, as commit
    // becomes commit.hash and branch becomes branch.name.
    EXPECT_THAT(properties('.'), AllOf(StartsWith("u5.firmware.commit.hash="),
                                       HasSubstr("\nu5.firmware.branch.name="),
                                       HasSubstr("\nu5.otp1.version.code=")));
}

TEST(HalIdentity, ABlockIsProgrammedOnceAndCountsOnlyInItsOwnPlace) {
    blank_chip();
    EXPECT_TRUE(daxo_hal_flash_otp_program(DaxoHalOtpBlockOtp1, kBlock1, kBlock1Size));
    // Programming does not look at the content, so this succeeds, but after the next init block 2
    // still counts as empty because it holds the data of block 1.
    EXPECT_TRUE(daxo_hal_flash_otp_program(DaxoHalOtpBlockOtp2, kBlock1, kBlock1Size));
    const uint8_t zeros[129] = {};
    // Refused because the block is already programmed, even though zeros would only clear more
    // bits.
    EXPECT_FALSE(daxo_hal_flash_otp_program(DaxoHalOtpBlockOtp1, zeros, 4));
    // One byte more than the 128 of a block.
    EXPECT_FALSE(daxo_hal_flash_otp_program(DaxoHalOtpBlockOtp3, zeros, sizeof(zeros)));
    EXPECT_THAT(sim::memory::otp().subspan(kBlock1Size, 128 - kBlock1Size), testing::Each(0xFF));
    // 496 + 17 = 513, one byte past the 512 of the programmable area.
    EXPECT_DEATH(daxo_hal_flash_program_otp_block(OTP_BASE + 496, zeros, 17), "daxo_check failed");

    daxo_hal_version_init();
    EXPECT_TRUE(test::wait_for_console("OTP1: valid, OTP2: empty, OTP3: empty"));
    EXPECT_EQ(daxo_hal_version_get_hw_target(), 21);
    // The last four bytes FF 15 64 07 read as 255, 21, 100 and 7. The timestamp is little-endian,
    // so 00 00 00 F0 is 0xF0000000 = 4026531840, which would turn negative in a signed 32-bit
    // value.
    EXPECT_THAT(properties(), AllOf(HasSubstr("mac=02:0a:0b:0c:0d:0e\n"), HasSubstr("=MODEL-XL\n"),
                                    HasSubstr("=255.K21.B100.C7\n"), HasSubstr("=4026531840\n")));
}

TEST(HalFlash, EndsWhereTheSizeRegisterSays) {
    // The register counts KiB from 0x08000000, so 2048 ends at 0x08200000, and the odd 2050 is
    // rounded down to the same address. The values 0 and 0xFFFF give no usable size and fall back
    // to 4 MiB.
    const std::pair<uint16_t, uint32_t> ends[] = {
        {2048, 0x08200000}, {2050, 0x08200000}, {0, 0x08400000}, {0xFFFF, 0x08400000}};
    for (const auto& [kib, end] : ends) {
        *memory_at<uint16_t>(FLASHSIZE_BASE) = kib;
        EXPECT_EQ(bus_address(daxo_hal_flash_get_free_end_address()), end);
    }
}

}  // namespace
