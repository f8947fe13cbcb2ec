#include "lib/toolbox/crc32.h"

#include <array>
#include <span>
#include <vector>

#include "applications/services/storage/storage.h"
#include "lib/daxo/core/check.h"

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr size_t kChunkSize = 512;

constexpr auto kNibbleTable = [] {
    std::array<uint32_t, 16> table{};
    for (uint32_t nibble = 0; nibble < table.size(); ++nibble) {
        uint32_t crc = nibble;
        for (int bit = 0; bit < 4; ++bit) crc = crc >> 1 ^ (crc & 1 ? kReflectedPolynomial : 0);
        table[nibble] = crc;
    }
    return table;
}();

}  // namespace

uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size) {
    crc = ~crc;
    for (const uint8_t byte : std::span{static_cast<const uint8_t*>(buffer), size}) {
        crc ^= byte;
        crc = crc >> 4 ^ kNibbleTable[crc & 0x0F];
        crc = crc >> 4 ^ kNibbleTable[crc & 0x0F];
    }
    return ~crc;
}

uint32_t crc32_calc_file(File* file, FileCrcProgressCb progress_cb, void* context) {
    daxo_check(storage_file_is_open(file) && storage_file_seek(file, 0, true));
    const uint64_t size = storage_file_size(file);
    std::vector<uint8_t> chunk(kChunkSize);
    uint32_t crc = 0;
    for (uint64_t done = 0; done < size;) {
        const size_t count = storage_file_read(file, chunk.data(), chunk.size());
        if (count == 0) break;
        done += count;
        if (progress_cb && done % kChunkSize == 0) {
            progress_cb(static_cast<uint8_t>(done * 100 / size), context);
        }
        crc = crc32_calc_buffer(crc, chunk.data(), count);
    }
    return crc;
}
