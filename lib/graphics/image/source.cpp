#include "lib/graphics/image/source.h"

#include <algorithm>
#include <cstring>
#include <forward_list>

#include "lib/graphics/render/surface.h"
#include "lib/graphics/render/task.h"

namespace gfx {
namespace {

constexpr uint32_t kHeaderCacheEntries = 100;
/// What an entry costs beside its pixels, so that tiny images cannot pile up without bound.
constexpr uint32_t kEntryOverhead = 128;

constexpr uint16_t kPremultiplied = 0x0001;
constexpr uint16_t kCompressed = 0x0008;

/// Files by path: those that were drawn with their pixels, the others with the header that they
/// state. One entry serves both, so a file that is drawn after it was given to an image is found
/// once and keeps the path that it was found by. When the pixels exceed their capacity, or the
/// headers theirs, the least recently used ones go.
class Cache {
public:
    struct Entry {
        std::unique_ptr<char[]> path;
        Picture picture;  ///< Without pixels, the header alone.

        bool is_decoded() const { return picture.image.data != nullptr; }
    };

    Entry* find(const char* path) {
        auto before = entries_.before_begin();
        for (auto entry = entries_.begin(); entry != entries_.end(); before = entry++) {
            if (strcmp(entry->path.get(), path) != 0) continue;
            entries_.splice_after(entries_.before_begin(), entries_, before);
            return &*entry;
        }
        return nullptr;
    }

    void insert(const char* path, const Picture& picture) {
        const size_t size = strlen(path) + 1;
        auto copy = std::make_unique_for_overwrite<char[]>(size);
        memcpy(copy.get(), path, size);
        count(entries_.emplace_front(std::move(copy), picture), +1);
        trim();
    }

    /// Gives the entry that find() has just returned its pixels.
    void decoded(Entry& entry, Picture picture) {
        // Swapped, not assigned: the entry owns nothing yet, and only a last owner's release
        // disposes of the pixels.
        entry.picture.image = picture.image;
        entry.picture.owner.swap(picture.owner);
        --headers_;
        bytes_ += bytes_of(entry);
        trim();
    }

    /// True when something was dropped.
    bool drop(const char* path) {
        return entries_.remove_if([&](const Entry& entry) {
            if (path && strcmp(entry.path.get(), path) != 0) return false;
            count(entry, -1);
            return true;
        });
    }

    /// True when some pixels were dropped.
    bool drop_pixels() {
        return entries_.remove_if([&](const Entry& entry) {
            if (!entry.is_decoded()) return false;
            count(entry, -1);
            return true;
        });
    }

private:
    static uint32_t bytes_of(const Entry& entry) {
        return std::min(entry.picture.image.data_size + kEntryOverhead, kImageCacheSize);
    }

    /// Adds an entry to the counts that trim() keeps, or with -1 takes it out.
    void count(const Entry& entry, int32_t sign) {
        if (entry.is_decoded()) {
            bytes_ += sign * bytes_of(entry);
        } else {
            headers_ += sign;
        }
    }

    void trim() {
        // Within both capacities as a whole, no newer part of the entries can exceed them.
        if (headers_ <= kHeaderCacheEntries && bytes_ <= kImageCacheSize) return;
        uint32_t bytes = 0;
        uint32_t headers = 0;
        bytes_ = 0;
        entries_.remove_if([&](const Entry& entry) {
            if (!entry.is_decoded()) return ++headers > kHeaderCacheEntries;
            // The newest picture stays, however large.
            bytes += bytes_of(entry);
            if (bytes > kImageCacheSize) return true;
            bytes_ = bytes;
            return false;
        });
        headers_ = std::min(headers, kHeaderCacheEntries);
    }

    std::forward_list<Entry> entries_;
    uint32_t headers_ = 0;  ///< How many entries hold a header alone.
    uint32_t bytes_ = 0;    ///< What the pictures take, each counted as trim() counts it.
};

Cache& cache() {
    static constinit Cache* instance = nullptr;
    return *(instance ? instance : instance = new Cache);
}

std::optional<Picture> open_file(const char* path) {
    Cache::Entry* entry = cache().find(path);
    if (entry && entry->is_decoded()) return entry->picture;

    const RenderFileWait reading;
    const uint32_t refusals = refused_allocations();
    std::optional<Picture> picture = decode_file(path);
    // The memory that was lacking may be in this very cache, which keeps the entry found above,
    // as it has no pixels.
    if (!picture && refused_allocations() != refusals && cache().drop_pixels()) {
        picture = decode_file(path);
    }
    if (picture) entry ? cache().decoded(*entry, *picture) : cache().insert(path, *picture);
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
    if (const Cache::Entry* cached = cache().find(path)) return cached->picture.image.header;
    const std::optional<lv_image_header_t> header = read_file_header(path);
    if (header) cache().insert(path, {{*header}, nullptr});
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
    gfx::cache().drop(static_cast<const char*>(source));
}
