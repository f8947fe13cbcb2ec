/*
 * Builds the two texts that carry a passcode to a controller. The QR code packs it with the
 * vendor, product, discovery bits and the whole discriminator; the manual code has only the
 * discriminator's top four bits beside it, and ends in a check digit.
 */
#include "sim/radio/matter_codes.h"

#include <cstdio>
#include <string_view>

namespace sim {
namespace {

constexpr uint32_t kVendorId = 0xFFF1;
constexpr uint32_t kProductId = 0x8000;
constexpr uint32_t kDiscriminator = 3840;
constexpr uint32_t kFoundOnNetwork = 1 << 2;

char verhoeff_digit(std::string_view digits) {
    constexpr int kPermutation[] = {1, 5, 7, 6, 2, 8, 3, 0, 9, 4};
    int check = 0;
    // Places count from the right and start at 1, since 0 is the check digit's own.
    for (size_t place = 1; place <= digits.size(); ++place) {
        int digit = digits[digits.size() - place] - '0';
        for (size_t i = 0; i < place % 8; ++i) digit = kPermutation[digit];
        // The product in the pentagon's symmetries: 0 to 4 turn it, 5 to 9 mirror it.
        const int turn = (check < 5 ? check + digit : check - digit + 10) % 5;
        check = turn + ((check < 5) == (digit < 5) ? 0 : 5);
    }
    // The inverse of the sum: a turn by 2 needs 3 more, while a mirroring undoes itself.
    return '0' + (check < 5 ? (5 - check) % 5 : check);
}

}  // namespace

std::string matter_qr_code(uint32_t passcode) {
    using Bits = __uint128_t;
    // The passcode's 27 bits end at bit 84 of the 88 that the groups below take.
    Bits bits = Bits{kVendorId} << 3 | Bits{kProductId} << 19 | Bits{kFoundOnNetwork} << 37 |
                Bits{kDiscriminator} << 45 | Bits{passcode} << 57;

    // Base 38: five characters for three bytes, and four for the last two.
    constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
    std::string code = "MT:";
    for (int characters : {5, 5, 5, 4}) {
        for (uint32_t group = bits & 0xFFFFFF; characters-- > 0; group /= 38) {
            code += kAlphabet[group % 38];
        }
        bits >>= 24;
    }
    return code;
}

std::string matter_manual_code(uint32_t passcode) {
    char digits[16];
    // Passcode 20202021 gives 3, 49701 (49152 + 549) and 1233: ten digits before the check digit.
    std::snprintf(digits, sizeof digits, "%u%05u%04u", kDiscriminator >> 10,
                  (kDiscriminator & 0x300) << 6 | (passcode & 0x3FFF), passcode >> 14);
    return std::string(digits) + verhoeff_digit(digits);
}

}  // namespace sim
