/*
 * Encodes raw pixels as a PNG in memory and returns it as a 200 response. The rows, each with a
 * filter byte in front, are deflated as one stream. The signature, header, data and end chunks are
 * then joined in the order that PNG requires.
 */
#include "sim/panel/png.h"

#include <zlib.h>

namespace sim {
namespace {

constexpr char kBitDepth = 8;
constexpr char kColourTypeGrey = 0;
constexpr char kColourTypeRgb = 2;
constexpr char kNoFilter = 0;

std::string big_endian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

const Bytef* bytes_of(const std::string& text) {
    return reinterpret_cast<const Bytef*>(text.data());
}

// The length counts the data alone, while the CRC covers the type as well.
std::string chunk(const char* type, const std::string& data) {
    const std::string body = type + data;
    return big_endian(data.size()) + body + big_endian(crc32(0, bytes_of(body), body.size()));
}

std::string deflated(const std::string& data) {
    // The bound is the worst case; compress2 puts the real size in its place.
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, bytes_of(data), data.size(),
              Z_BEST_SPEED);
    packed.resize(size);
    return packed;
}

}  // namespace

HttpResponse png_response(unsigned width, unsigned height, std::span<const uint8_t> pixels) {
    // Two RGB rows of 4 pixels are 24 bytes: the stride 12 is not the width 4, hence colour.
    const size_t stride = pixels.size() / height;
    std::string rows;
    for (unsigned y = 0; y < height; ++y) {
        const auto row = pixels.subspan(y * stride, stride);
        rows += kNoFilter;
        rows.append(row.begin(), row.end());
    }
    const char colour_type = stride == width ? kColourTypeGrey : kColourTypeRgb;
    const std::string header =
        big_endian(width) + big_endian(height) + std::string{kBitDepth, colour_type, 0, 0, 0};
    return {200, "image/png",
            "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", deflated(rows)) +
                chunk("IEND", "")};
}

}  // namespace sim
