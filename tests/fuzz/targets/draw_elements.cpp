// The element documents of a drawing request, read as the display-draw endpoint reads them: the
// body's "elements" array value by value, each checked field by field, with the images that they
// name looked at on a card in memory. What passes names only files within the application's
// assets or the device's stock folders.
#include <mongoose.h>

#include <string>
#include <string_view>
#include <variant>

#include "applications/services/storage/storage.h"
#include "applications/services/web_server/http_api/element_parser.h"
#include "lib/daxo/core/check.h"
#include "lib/toolbox/json.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kApplication[] = "demo";
constexpr size_t kMaxElements = 100;  // The canvas's limit; the endpoint stops reading beyond it.
constexpr std::string_view kFolders[] = {"/ext/user_assets/demo/",
                                         "/ext/apps_assets/shared/images/",
                                         "/ext/apps_assets/shared/animations/"};
// A PNG of 1 x 1 pixel, and an image in the device's own format that promises more than it holds.
constexpr uint8_t kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
constexpr uint8_t kShortImage[] = {0x19, 0x10, 0, 0, 0x08, 0, 0x08, 0, 0x20, 0, 0, 0};
int card;  // The storage record: only its address counts.

template <size_t Size>
std::string_view as_text(const uint8_t (&bytes)[Size]) {
    return {reinterpret_cast<const char*>(bytes), Size};
}

void check_path(const std::string& path) {
    if (path.empty()) return;
    bool is_within = false;
    for (const std::string_view folder : kFolders) is_within |= path.starts_with(folder);
    daxo_check(is_within && path.find("/../") == path.npos && !path.ends_with("/.."));
}

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STORAGE ? &card : nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put("/ext/user_assets/demo/a.png", as_text(kPng));
    fuzz::memory_tree().put("/ext/user_assets/demo/short.image", as_text(kShortImage));
    fuzz::memory_tree().put("/ext/apps_assets/shared/images/info_front_8x8.png", as_text(kPng));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const mg_str body = mg_str_n(reinterpret_cast<const char*>(data), size);
    const mg_str array = mg_json_get_tok(body, "$.elements");
    if (array.len < 2 || array.buf[0] != '[') return 0;

    ElementParser parser{kApplication};
    size_t count = 0;
    mg_str token;
    for (size_t offset = 0; (offset = mg_json_next(array, offset, nullptr, &token)) > 0;) {
        const JsonDocument json =
            token.len ? json_parse({token.buf, token.len}, kJsonMaxDepth) : JsonDocument{};
        CanvasElement element{};
        if (!parser.parse(json, element)) {
            daxo_check(!parser.error().empty());
            break;
        }
        if (const auto* image = std::get_if<CanvasImage>(&element.content)) {
            check_path(image->file_path);
        } else if (const auto* animation = std::get_if<CanvasAnimPlayer>(&element.content)) {
            check_path(animation->file_path);
        }
        if (++count > kMaxElements) break;
    }
    return 0;
}
