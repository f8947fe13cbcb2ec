#include "lib/graphics/image/source.h"

#include <cstring>
#include <forward_list>
#include <string>

#include "lib/graphics/render/surface.h"
#include "lib/graphics/render/task.h"

namespace gfx {
namespace {

constexpr uint32_t kHeaderCacheEntries = 100;
/// What an entry costs beside its pixels, so that tiny images cannot pile up without bound.
constexpr uint32_t kEntryOverhead = 128;

constexpr uint16_t kPremultiplied = 0x0001;
constexpr uint16_t kCompressed = 0x0008;

/// Values by path. When their costs exceed the capacity, the least recently used ones go.
template <typename Value, uint32_t capacity>
class Cache {
public:
    const Value* find(const char* path) {
        auto before = entries_.before_begin();
        for (auto entry = entries_.begin(); entry != entries_.end(); before = entry++) {
            if (strcmp(entry->path.c_str(), path) != 0) continue;
            entries_.splice_after(entries_.before_begin(), entries_, before);
            return &entry->value;
        }
        return nullptr;
    }

    void insert(const char* path, Value value, uint32_t cost) {
        entries_.push_front({path, std::move(value), std::min(cost, capacity)});
        uint32_t total = 0;
        entries_.remove_if(
            [&total](const Entry& entry) { return (total += entry.cost) > capacity; });
    }

    /// True when something was dropped.
    bool drop(const char* path) {
        return entries_.remove_if(
            [path](const Entry& entry) { return !path || entry.path == path; });
    }

private:
    struct Entry {
        std::string path;
        Value value;
        uint32_t cost;
    };

    std::forward_list<Entry> entries_;
};

struct Caches {
    Cache<Picture, kImageCacheSize> pictures;
    Cache<lv_image_header_t, kHeaderCacheEntries> headers;
};

Caches& caches() {
    static constinit Caches* instance = nullptr;
    return *(instance ? instance : instance = new Caches);
}

std::optional<Picture> open_file(const char* path) {
    auto& pictures = caches().pictures;
    if (const Picture* cached = pictures.find(path)) return *cached;

    const RenderFileWait reading;
    const uint32_t refusals = refused_allocations();
    std::optional<Picture> picture = decode_file(path);
    // The memory that was lacking may be in this very cache.
    if (!picture && refused_allocations() != refusals && pictures.drop(nullptr)) {
        picture = decode_file(path);
    }
    if (picture) {
        pictures.insert(path, *picture, picture->image.data_size + kEntryOverhead);
        // The picture holds the header now; a second entry would only cost memory.
        caches().headers.drop(path);
    }
    return picture;
}

std::optional<Picture> open_memory(const void* source) {
    // An lv_draw_buf_t has the same layout, but is another type.
    static_assert(sizeof(lv_image_dsc_t) == sizeof(lv_draw_buf_t));
    lv_image_dsc_t image;
    memcpy(&image, source, sizeof(image));
    const std::optional<uint32_t> size = complete_header(image.header);
    if (!size || *size > image.data_size || !image.data) return std::nullopt;
    return Picture{image, nullptr};
}

std::optional<lv_image_header_t> header_of(const void* source) {
    if (!is_path(source)) {
        const std::optional<Picture> picture = open_picture(source);
        return picture ? std::optional(picture->image.header) : std::nullopt;
    }
    const auto* path = static_cast<const char*>(source);
    if (const Picture* decoded = caches().pictures.find(path)) return decoded->image.header;
    if (const lv_image_header_t* cached = caches().headers.find(path)) return *cached;
    const std::optional<lv_image_header_t> header = read_file_header(path);
    if (header) caches().headers.insert(path, *header, 1);
    return header;
}

}  // namespace

bool is_path(const void* source) {
    return source && *static_cast<const uint8_t*>(source) != LV_IMAGE_HEADER_MAGIC;
}

std::optional<Picture> open_picture(const void* source) {
    if (!source) return std::nullopt;
    return is_path(source) ? open_file(static_cast<const char*>(source)) : open_memory(source);
}

std::optional<uint32_t> complete_header(lv_image_header_t& header) {
    const uint32_t row = lv_draw_buf_width_to_stride(header.w, lv_color_format_t(header.cf));
    if (header.stride == LV_STRIDE_AUTO && row <= UINT16_MAX) header.stride = uint16_t(row);
    if (row == 0 || header.stride < row || header.h == 0) return std::nullopt;
    if (header.flags & (kPremultiplied | kCompressed)) return std::nullopt;
    return palette_size(lv_color_format_t(header.cf)) + uint32_t{header.stride} * header.h;
}

}  // namespace gfx

lv_result_t lv_image_decoder_get_info(const void* source, lv_image_header_t* header) {
    const std::optional<lv_image_header_t> found = gfx::header_of(source);
    *header = found.value_or(lv_image_header_t{});
    return found ? LV_RESULT_OK : LV_RESULT_INVALID;
}

void lv_image_cache_drop(const void* source) {
    if (source && !gfx::is_path(source)) return;
    gfx::caches().pictures.drop(static_cast<const char*>(source));
    gfx::caches().headers.drop(static_cast<const char*>(source));
}
