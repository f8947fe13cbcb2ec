#include "applications/services/web_server/http_api/image_check.h"

#include <lodepng.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/graphics/lvgl.h"

// The decoder's allocator, which the firmware defines once for every user of the decoder.
void lodepng_free(void* block);

namespace {

constexpr uint16_t kPremultiplied = 0x0001;
constexpr uint16_t kCompressed = 0x0008;
constexpr size_t kPngHeadSize = 33;  ///< The signature and the IHDR chunk
/// Far more than a display's worth of pixels needs; a larger PNG is refused unread.
constexpr uint64_t kMaxPngBytes = 128 * 1024;
constexpr size_t kChunkBytes = 512;

/// On the heap: too large for the web server's stack.
struct PngState : LodePNGState {
    PngState() { lodepng_state_init(this); }
    ~PngState() { lodepng_state_cleanup(this); }
};

uint32_t palette_bytes(lv_color_format_t format) {
    const bool indexed = format >= LV_COLOR_FORMAT_I1 && format <= LV_COLOR_FORMAT_I8;
    return indexed ? sizeof(lv_color32_t) << lv_color_format_get_bpp(format) : 0;
}

bool fits(ImageSize size, ImageSize max) {
    return size.width <= max.width && size.height <= max.height;
}

class PictureFile {
public:
    explicit PictureFile(const char* path)
        : storage_(RECORD_STORAGE),
          file_(storage_),
          open_(storage_file_open(file_.get(), path, FSAM_READ,
                                  FSOM_OPEN_EXISTING | FSOM_NONBLOCKING)),
          size_(open_ ? storage_file_size(file_.get()) : 0) {}

    /// A header, then the palette and rows that it promises: no fewer bytes and no more, each of
    /// them readable.
    std::optional<ImageSize> check_plain(ImageSize max) {
        lv_image_header_t header;
        if (!read(&header, sizeof(header))) return std::nullopt;
        const auto format = lv_color_format_t(header.cf);
        const uint32_t row = (uint32_t{header.w} * lv_color_format_get_bpp(format) + 7) / 8;
        const uint32_t stride = header.stride ? header.stride : row;
        if (header.magic != LV_IMAGE_HEADER_MAGIC || row == 0 || header.h == 0 || stride < row ||
            (header.flags & (kPremultiplied | kCompressed))) {
            return std::nullopt;
        }
        const uint64_t data = palette_bytes(format) + uint64_t{stride} * header.h;
        if (size_ != sizeof(header) + data) return std::nullopt;
        const ImageSize size{header.w, header.h};
        if (!fits(size, max)) return size;
        for (uint8_t chunk[kChunkBytes]; data_read_ < size_;) {
            if (!read(chunk, std::min<uint64_t>(sizeof(chunk), size_ - data_read_))) {
                return std::nullopt;
            }
        }
        return size;
    }

    std::optional<ImageSize> check_png(ImageSize max) {
        if (size_ < kPngHeadSize || size_ > kMaxPngBytes) return std::nullopt;
        std::vector<uint8_t> bytes(size_);
        if (!read(bytes.data(), bytes.size())) return std::nullopt;

        const auto state = std::make_unique<PngState>();
        unsigned width = 0;
        unsigned height = 0;
        if (lodepng_inspect(&width, &height, state.get(), bytes.data(), kPngHeadSize) != 0 ||
            width == 0 || height == 0) {
            return std::nullopt;
        }
        const ImageSize size{width, height};
        if (!fits(size, max)) return size;  // refused by its size; decoding it would only cost
        unsigned char* pixels = nullptr;
        const unsigned error =
            lodepng_decode(&pixels, &width, &height, state.get(), bytes.data(), bytes.size());
        lodepng_free(pixels);
        return error == 0 ? std::optional(size) : std::nullopt;
    }

private:
    bool read(void* buffer, size_t bytes) {
        if (!open_ || storage_file_read(file_.get(), buffer, bytes) != bytes) return false;
        data_read_ += bytes;
        return true;
    }

    daxo::Record<Storage> storage_;
    OwnedFile file_;
    bool open_;
    uint64_t size_;
    uint64_t data_read_ = 0;
};

}  // namespace

std::optional<ImageSize> image_check_file(const char* path, ImageSize max) {
    daxo_check(path);
    PictureFile file(path);
    return std::string_view(path).ends_with(".image") ? file.check_plain(max) : file.check_png(max);
}
