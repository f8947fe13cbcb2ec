// PNG files, and pictures in the graphics' own format, as a drawing request's check reads them
// from the card and as the graphics decode them: a picture that the check passes, of a size that
// fits the display, decodes, since a fault found only while drawing would leave the display blank
// after the request was answered.
#include "lib/graphics/image/png.h"

#include <span>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "applications/services/web_server/http_api/image_check.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kPngPath[] = "/ext/user_assets/demo/picture.png";
constexpr char kImagePath[] = "/ext/user_assets/demo/picture.image";
constexpr ImageSize kFront = {72, 16};
int card;  // The storage record: only its address counts.

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STORAGE ? &card : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes{reinterpret_cast<const char*>(data), size};
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put(kPngPath, bytes);
    fuzz::memory_tree().put(kImagePath, bytes);

    image_check_file(kImagePath, kFront);
    const std::optional<ImageSize> checked = image_check_file(kPngPath, kFront);
    const std::span<const uint8_t> file{data, size};
    const auto header = gfx::png_header(file.first(std::min(size, gfx::kPngHeadSize)));
    if (!checked) return 0;
    // The graphics read no picture wider or higher than 65,535; the check gives such a size, which
    // the request refuses as exceeding the display.
    if (header) daxo_check(header->w == checked->width && header->h == checked->height);
    if (checked->width > kFront.width || checked->height > kFront.height) return 0;
    daxo_check(header && gfx::decode_png(file, *header) != nullptr);
    return 0;
}
