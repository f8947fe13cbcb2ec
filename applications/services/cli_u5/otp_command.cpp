#include <array>
#include <cstring>

#include "applications/services/cli_u5/board_commands.h"
#include "lib/toolbox/hex.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal_flash.h"

namespace {

std::optional<DaxoHalFlashOtpBlock> take_block(DaxoString* args) {
    constexpr const char* kNames[] = {"OTP1", "OTP2", "OTP3", "OTP4"};
    const daxo::String word;
    args_read_string_and_trim(args, word);
    for (unsigned i = 0; i < std::size(kNames); ++i) {
        if (daxo_string_cmpi_str(word, kNames[i]) == 0) {
            return static_cast<DaxoHalFlashOtpBlock>(DaxoHalOtpBlockOtp1 + i);
        }
    }
    return {};
}

void dump(DaxoString* args) {
    const auto block = take_block(args);
    if (!block) {
        printf("Usage:\r\notp dump <OTP1/OTP2/OTP3/OTP4>\r\n");
        return;
    }
    const daxo::String hex;
    const auto* bytes = memory_at<const uint8_t>(daxo_hal_flash_otp_get_block_address(*block));
    hex_bytes_to_string(bytes, kDaxoHalOtpBlockSize, hex);
    printf("%s\r\n", hex.c_str());
}

/// Says what it finds.
bool check_header(DaxoHalFlashOtpBlock block, const uint8_t* data, size_t size) {
    DaxoHalFlashOtpHeader header;
    if (size < sizeof(header)) {
        printf("Error: Data too short for OTP header (min %zu bytes)\r\n", sizeof(header));
        return false;
    }
    memcpy(&header, data, sizeof(header));
    if (header.magic != kDaxoHalOtpMagic) {
        printf("Error: Invalid magic value 0x%04X, expected 0x%04X\r\n", header.magic,
               kDaxoHalOtpMagic);
        return false;
    }
    if (header.index != block) {
        printf("Error: OTP index mismatch - data contains index %d, but writing to OTP%d\r\n",
               header.index, block);
        return false;
    }
    printf("OTP header validated: magic=0x%04X, index=%d, version=%d\r\n", header.magic,
           header.index, header.version);
    return true;
}

void program(PipeSide* pipe, DaxoString* args) {
    const auto block = take_block(args);
    const daxo::String hex;
    args_read_string_and_trim(args, hex);
    const size_t digits = daxo_string_size(hex);
    std::array<uint8_t, kDaxoHalOtpBlockSize> data;
    if (!block || digits % 2 != 0 || digits / 2 > data.size() ||
        !hex_chars_to_uint8(hex.c_str(), data.data())) {
        printf("Usage:\r\notp program <OTP1/OTP2/OTP3/OTP4> <data>\r\n");
        return;
    }
    if (!check_header(*block, data.data(), digits / 2)) return;

    printf("Warning! This operation is irreversible! Are you sure? y/n\r\n");
    const auto sure = cli_read_yes_or_no(pipe);
    if (sure == false) printf("\r\nCancelled.");
    if (sure != true) return;

    printf("Programming OTP...\r\n");
    const bool done = daxo_hal_flash_otp_program(*block, data.data(), digits / 2);
    printf("%s\r\n", done ? "Done" : "Programming error");
}

}  // namespace

void cli_command_otp(PipeSide* pipe, DaxoString* args, void*) {
    const daxo::String word;
    args_read_string_and_trim(args, word);
    if (daxo_string_cmpi_str(word, "dump") == 0) return dump(args);
    if (daxo_string_cmpi_str(word, "program") == 0) return program(pipe, args);
    printf("Usage:\r\notp <cmd>\r\nCmd list:\r\n"
           "\tdump - dump OTP content\r\n"
           "\tprogram - program OTP\r\n");
}
