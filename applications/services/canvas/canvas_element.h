/// What can be drawn from afar. Elements are plain values: a copy shares nothing with its source.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/image.h"
#include "lib/anim_file/anim_file.h"
#include "lib/daxo/core/check.h"

enum RectangleFill : uint8_t {
    RectangleFillNone,
    RectangleFillSolid,
    RectangleFillGradientH,
    RectangleFillGradientV,
    RectangleFillMax,
};

/// A file that cannot be loaded shows as a crossed box, here and in an animation.
struct CanvasImage {
    std::string file_path;
    uint8_t opacity = UINT8_MAX;
};

struct CanvasAnimPlayer {
    std::string file_path;
    std::string section = "default";
    AnimFilePlayFlag flags = AnimFilePlayFlagNone;
    uint8_t opacity = UINT8_MAX;
};

struct CanvasText {
    std::string text_str;
    std::string font_path;
    Color color{};
    uint32_t width = 0;                ///< 0 is as wide as the text.
    uint32_t scroll_rate_cpm = 0;      ///< Pixels a minute; with 0 a long text is cut.
    uint32_t scroll_start_delay = 0;   ///< ms.
    uint32_t scroll_repeat_delay = 0;  ///< ms.
};

struct CanvasCountdown {
    int64_t timestamp = 0;  ///< Unix seconds.
    Color color{};
    CountdownDirection direction = CountdownDirectionTimeLeft;
    CountdownShowHour hours = CountdownShowHourAlways;
};

struct CanvasRectangle {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t radius = 0;        ///< More than 127 counts as 127.
    uint32_t border_width = 0;  ///< Likewise.
    RectangleFill fill = RectangleFillNone;
    Color fill_color[2]{};  ///< The second is a gradient's end.
    Color border_color{};
};

struct CanvasRawImage {
    std::vector<uint8_t> data;  ///< Exactly the pixels, without gaps between the rows.
    uint32_t width = 0;
    uint32_t height = 0;
    ImageColorFormat format = ImageColorFormatL8;
    uint8_t opacity = UINT8_MAX;
};

enum CanvasElementType : uint8_t {
    CanvasElementTypeImage,
    CanvasElementTypeAnimPlayer,
    CanvasElementTypeText,
    CanvasElementTypeCountdown,
    CanvasElementTypeRectangle,
    CanvasElementTypeRawImage,
    CanvasElementTypeMax,
};

/// In the order of `CanvasElementType`.
using CanvasContent = std::variant<CanvasImage, CanvasAnimPlayer, CanvasText, CanvasCountdown,
                                   CanvasRectangle, CanvasRawImage>;
static_assert(std::variant_size_v<CanvasContent> == CanvasElementTypeMax);

struct CanvasElement {
    std::string id;  ///< A later element with the same id takes this one's place.

    // With neither of these the element stays until it is deleted; with both, `timeout` counts.
    uint32_t timeout = 0;       ///< Seconds from now.
    int64_t display_until = 0;  ///< Unix seconds, if positive.

    /// Where the point that `align` names lies, from the display's top left corner.
    int16_t x = 0;
    int16_t y = 0;
    GuiDisplayId display = GuiDisplayIdFront;
    Align align = AlignDefault;
    int32_t z_index = 0;  ///< Higher is further in front.
    CanvasContent content;

    CanvasElementType type() const { return CanvasElementType(content.index()); }
};

using CanvasElementsArray_t = std::vector<CanvasElement>;

/// Makes `obj` a deep copy of `src`: its texts and pixels are its own.
inline void canvas_element_clone(CanvasElement* obj, const CanvasElement* src) {
    daxo_check(obj && src);
    *obj = *src;
}

/// Frees what the element owns, and leaves an empty image with no id.
inline void canvas_element_clear(CanvasElement* obj) {
    daxo_check(obj);
    *obj = CanvasElement{};
}
