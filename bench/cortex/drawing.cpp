// A drawing request of the HTTP API: its elements read from the body's JSON, as the server does,
// then made into views and placed on the displays, as the canvas does.
#include <mongoose.h>

#include <memory>
#include <string>
#include <vector>

#include "applications/services/back_display/back_display.h"
#include "applications/services/canvas/element_view.h"
#include "applications/services/font_registry/font_registry.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/storage/storage.h"
#include "applications/services/web_server/http_api/element_parser.h"
#include "bench/cortex/count.h"
#include "bench/cortex/memory_drive.h"
#include "bench/cortex/screen.h"
#include "lib/toolbox/json.h"

namespace {

// Four elements go to the front and six to the back, which the check at the end counts. Each
// `stock_path`, put after `kShared`, gives the path of a file that the bench puts on the memory
// drive, so a new one here needs its file there.
constexpr char kBody[] = R"({"application_name":"bench","elements":[
{"id":"title","type":"text","display":"front","x":0,"y":0,"text":"Deploy","font":"normal"},
{"id":"state","type":"text","display":"front","x":30,"y":8,"text":"green","font":"condensed"},
{"id":"ok","type":"image","display":"front","x":62,"y":0,"stock_path":"images/info_front_8x8.image"},
{"id":"busy","type":"animation","display":"front","x":62,"y":8,"loop":true,
 "stock_path":"animations/spinner_front_8x8.anim"},
{"id":"wave","type":"animation","display":"back","x":0,"y":0,"loop":true,
 "stock_path":"animations/wave_invitation_72x16.anim"},
{"id":"heading","type":"text","display":"back","x":0,"y":20,"text":"Build 2026.12","font":"large"},
{"id":"detail","type":"text","display":"back","x":0,"y":34,"text":"all 412 checks passed",
 "font":"normal"},
{"id":"icon","type":"image","display":"back","x":150,"y":20,"stock_path":"images/info_front_8x8.image"},
{"id":"spin","type":"animation","display":"back","x":150,"y":34,"stock_path":"animations/spinner_front_8x8.anim"},
{"id":"foot","type":"text","display":"back","x":0,"y":70,"text":"at 19:54","font":"small"}
]})";

constexpr char kShared[] = "/ext/apps_assets/shared/";

std::string shared(const char* path) {
    return std::string(kShared) + path;
}

}  // namespace

BENCH_CASE(DrawingRequest, 6144) {
    // These paths are named locals because the drive's entries are given pointers to their
    // characters: they outlive the last `put_files`, which empties the drive.
    const std::string info = shared("images/info_front_8x8.image");
    const std::string spinner = shared("animations/spinner_front_8x8.anim");
    const std::string wave = shared("animations/wave_invitation_72x16.anim");
    const std::string small = shared("fonts/vesk_regular_5.font");
    bench::put_files({
        bench::MemoryFile{info.c_str(), info_image_data()},
        {spinner.c_str(), spinner_animation_data()},
        {wave.c_str(), wave_animation_data()},
        {kFontRegular7, regular_font_data()},
        {kFontCondensed7, condensed_font_data()},
        {kFontRegular9, large_font_data()},
        {small.c_str(), regular_font_data()},
    });
    const bench::StorageRecord storage;
    // Static, to keep both frames off the bench's stack of 6,144 bytes.
    static uint8_t front_frame[kFrontDisplayFrameSize];
    static uint8_t back_frame[kBackDisplayFrameSize];
    bench::Screen front(kFrontDisplayWidth, kFrontDisplayHeight, LV_COLOR_FORMAT_RGB888,
                        front_frame, GuiDisplayIdFront);
    bench::Screen back(kBackDisplayWidth, kBackDisplayHeight, LV_COLOR_FORMAT_L8, back_frame,
                       GuiDisplayIdBack);
    Widget* sheets[GuiDisplayIdMax];
    // One sheet fills each display and is the parent of that display's views, so its child count
    // is the number of elements that were placed there.
    for (const auto& [id, screen] :
         {std::pair{GuiDisplayIdFront, &front}, {GuiDisplayIdBack, &back}}) {
        sheets[id] = widget_create<Widget>(widget_lvgl_class, screen->root);
        lv_obj_set_size(sheets[id], LV_PCT(100), LV_PCT(100));
    }

    // The elements are declared before the views, so they are also destroyed after them. The
    // parsing loop fills the whole array before the first view is made, so no `emplace_back` can
    // move an element that a view was built from.
    CanvasElementsArray_t elements;
    std::vector<std::unique_ptr<ElementView>> views;
    std::string error;
    bench::count(
        "HTTP API: a drawing request of ten elements, parsed and laid out", 2'000'000, [&] {
            ElementParser parser{"bench"};
            const mg_str array = mg_json_get_tok(mg_str(kBody), "$.elements");
            mg_str token;
            // `mg_json_next` returns the offset to go on from, and 0 after the last element, which
            // ends the loop. The token points into `kBody`, with no copy made, and each element
            // gets a JSON document of its own that is freed before the next is parsed.
            for (size_t at = 0; (at = mg_json_next(array, at, nullptr, &token)) > 0;) {
                const JsonDocument json = json_parse({token.buf, token.len}, kElementDepth);
                // `parse` stands first in the condition so that it runs for each element, even
                // after an error; only the first error's text is kept. An element that fails stays
                // in the array, so the count of elements alone would not show it.
                if (!parser.parse(json, elements.emplace_back()) && error.empty()) {
                    error = parser.error();
                }
            }
            for (const CanvasElement& element : elements) {
                auto& view = views.emplace_back(
                    std::make_unique<ElementView>(sheets[element.display], element));
                view->show(element);
            }
            // LVGL puts layout off until it is needed. Forcing it here, inside the counted work,
            // charges it to the figure.
            lv_obj_update_layout(front.root);
            lv_obj_update_layout(back.root);
        });
    // Failures are told only after the count, so that printing them adds nothing to the figure.
    if (!error.empty()) bench::fail(error.c_str());
    if (elements.size() != 10 || lv_obj_get_child_count(sheets[GuiDisplayIdFront]) != 4 ||
        lv_obj_get_child_count(sheets[GuiDisplayIdBack]) != 6) {
        bench::fail("the drawing request's ten elements are not all on their displays");
    }
    // The views go while the files they show are still on the drive; left to the end of the scope,
    // they would outlast them.
    views.clear();
    bench::put_files({});
}
