/*
 * Builds the contents of the OTP page for a new simulated device. The page is first erased, then
 * gets the chip's identifier and flash size, and then four numbered blocks, each with a short
 * header and its fields packed behind it. All random bytes come from one generator, so its seed
 * and the order of the draws decide the identity.
 */
#include "sim/chip/factory.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "targets/k21/chip/memory_map.h"

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kBlockSize = 128;
constexpr uint16_t kBlockMagic = 0x3713;
constexpr std::string_view kModel = "ZELPORA1";
constexpr uint8_t kVersion = 1, kTarget = 22, kBody = 1, kConnect = 1;
constexpr uint8_t kColorWhite = 1, kRegion = 0, kCurveSecp224r1 = 1;
constexpr uint32_t kAssembled = 1'764'547'200;  // 2025-12-01
constexpr uint32_t kInspected = kAssembled + 24 * 3600;
constexpr size_t kKeySize = 56;

// Lowest byte first: the magic 0x3713 becomes 0x13, 0x37.
template <typename Number>
Bytes little_endian(Number value) {
    Bytes bytes;
    for (size_t i = 0; i < sizeof(value); ++i) bytes.push_back(value >> (8 * i));
    return bytes;
}

// Numbers start at 1, so block 4 begins at byte 384. The fields must fit in the 124 bytes after
// the header, as nothing checks it. Block 1 uses 22 of them, and the rest keep the 0xFF of the
// erased page.
void write_block(std::span<uint8_t> page, uint8_t number, std::initializer_list<Bytes> fields) {
    auto out = page.begin() + (number - 1) * kBlockSize;
    out = std::ranges::copy(little_endian(kBlockMagic), out).out;
    *out++ = number;
    *out++ = 1;  // The layout's version.
    for (const Bytes& field : fields) out = std::ranges::copy(field, out).out;
}

}  // namespace

void program_factory_identity(std::span<uint8_t> page, bool reproducible) {
    std::mt19937 generator(reproducible ? 1 : std::random_device()());
    const auto random = [&](size_t size) {
        Bytes bytes(size);
        // By reference, since a copy of the generator would give the same bytes at each call.
        std::ranges::generate(bytes, std::ref(generator));
        return bytes;
    };

    // Has to precede all other writes. Bytes left at 0xFF can still be programmed later.
    std::ranges::fill(page, 0xFF);
    const Bytes uid = random(UID_SIZE);
    std::ranges::copy(uid, &page[UID_BASE - OTP_BASE]);
    std::ranges::copy(little_endian<uint16_t>(FLASH_MAX_SIZE / 1024),
                      &page[FLASHSIZE_BASE - OTP_BASE]);

    const Bytes locally_administered = {0x02, 0x00, 0x00};
    // Braced lists are evaluated from left to right, which keeps the draws in a fixed order;
    // moving one changes the reproducible identity.
    write_block(page, 1,
                {little_endian(kAssembled), locally_administered, random(3),
                 Bytes(kModel.begin(), kModel.end()), Bytes{kVersion, kTarget, kBody, kConnect}});
    write_block(page, 2, {little_endian(kInspected), Bytes{kColorWhite, kRegion}});
    // The firmware only passes the key and the signatures on, so any bytes will do.
    write_block(page, 3, {Bytes{kCurveSecp224r1}, random(kKeySize)});
    // Repeats the chip's identifier with its bytes reversed.
    write_block(page, 4, {Bytes(uid.rbegin(), uid.rend()), random(kKeySize), random(kKeySize)});
}

}  // namespace sim
