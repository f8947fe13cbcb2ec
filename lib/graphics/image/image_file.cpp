#include <array>
#include <string_view>

#include "lib/graphics/core/file.h"
#include "lib/graphics/image/png.h"
#include "lib/graphics/image/source.h"

namespace gfx {
namespace {

class ImageFile {
public:
    // Each part of the file, its header and its pixels, is read once and whole.
    explicit ImageFile(const char* path)
        : file_(path, File::Reads::Whole), is_png_(!std::string_view(path).ends_with(".image")) {}

    std::optional<lv_image_header_t> header() {
        std::optional<lv_image_header_t> header = is_png_ ? read_png_header() : read_plain_header();
        if (!header) return std::nullopt;
        data_size_ = complete_header(*header).value_or(0);
        if (data_size_ == 0 || data_size_ > kImageCacheSize) return std::nullopt;
        if (!is_png_ && sizeof(lv_image_header_t) + data_size_ > size()) return std::nullopt;
        return header;
    }

    /// What the file says of itself, unchecked, as the real library reads it when an image is
    /// given a file: the damage of a file with a readable header shows only when it is drawn.
    std::optional<lv_image_header_t> stated_header() {
        if (is_png_) return read_png_header();
        lv_image_header_t header;
        if (!file_.read_at(0, &header, sizeof(header))) return std::nullopt;
        return header;
    }

    std::optional<Picture> decode() {
        const std::optional<lv_image_header_t> found = header();
        if (!found) return std::nullopt;
        const uint32_t size = is_png_ ? this->size() : 0;
        Bytes bytes = is_png_ ? read(0, size) : read(sizeof(lv_image_header_t), data_size_);
        if (bytes && is_png_) bytes = decode_png({bytes.get(), size}, *found);
        if (!bytes) return std::nullopt;
        const uint8_t* pixels = bytes.release();
        return Picture{{*found, data_size_, pixels}, {pixels, [](const uint8_t* block) {
                                                          lv_free(const_cast<uint8_t*>(block));
                                                      }}};
    }

private:
    /// Asked for only where it is needed: on the device, it takes the storage two calls.
    uint32_t size() { return file_.size().value_or(0); }

    std::optional<lv_image_header_t> read_plain_header() {
        lv_image_header_t header;
        if (!file_.read_at(0, &header, sizeof(header))) return std::nullopt;
        return header.magic == LV_IMAGE_HEADER_MAGIC ? std::optional(header) : std::nullopt;
    }

    std::optional<lv_image_header_t> read_png_header() {
        std::array<uint8_t, kPngHeadSize> head;
        return file_.read_at(0, head.data(), head.size()) ? png_header(head) : std::nullopt;
    }

    Bytes read(uint32_t offset, uint32_t size) {
        Bytes bytes = try_allocate(size);
        return bytes && file_.read_at(offset, bytes.get(), size) ? std::move(bytes) : nullptr;
    }

    File file_;
    bool is_png_;
    uint32_t data_size_ = 0;
};

}  // namespace

std::optional<lv_image_header_t> read_file_header(const char* path) {
    return ImageFile(path).stated_header();
}

std::optional<Picture> decode_file(const char* path) {
    return ImageFile(path).decode();
}

}  // namespace gfx
