#include "applications/services/web_server/http_api/element_parser.h"

#include <mongoose.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "applications/services/web_server/http_api/image_check.h"
#include "lib/daxo/daxo.h"
#include "lib/graphics/lvgl.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/strint.h"
#include "lib/xpm/xpm.h"

namespace {

constexpr char kUserFolder[] = "/ext/user_assets/";
constexpr char kStockImages[] = "/ext/apps_assets/shared/images/";
constexpr char kStockAnimations[] = "/ext/apps_assets/shared/animations/";
constexpr char kStockFonts[] = "/ext/apps_assets/shared/fonts/";

constexpr Color kWhite = color_hex_to_rgb(0xFFFFFF);
constexpr int32_t kZIndexStep = 10;
constexpr int32_t kPercent = 100;
constexpr unsigned kMaxXpmColors = 32;
constexpr unsigned kMaxXpmCharsPerPixel = 4;

// Each by its enumeration. An empty name cannot be chosen.
constexpr std::string_view kAlignments[AlignMax] = {
    "",           "top_left",     "top_mid",  "top_right", "bottom_left",
    "bottom_mid", "bottom_right", "mid_left", "mid_right", "center",
};
constexpr std::string_view kDisplays[] = {"front", "back"};
constexpr std::string_view kFills[] = {"none", "solid", "gradient_h", "gradient_v"};
constexpr std::string_view kDirections[] = {"time_left", "time_since"};
constexpr std::string_view kHours[] = {"always", "when_non_zero"};

struct FontRow {
    std::string_view name;
    const char* file;
};

constexpr FontRow kFonts[] = {
    {"tiny", "vesk_tiny.font"},
    {"small", "vesk_regular_5.font"},
    {"normal", "vesk_regular_7.font"},
    {"condensed", "vesk_condensed_7.font"},
    {"bold", "vesk_bold_7.font"},
    {"large", "vesk_regular_9.font"},
    {"extra_large", "vesk_bold_10.font"},
    {"global", "lana_pixel_regular_11.font"},
    {"superscript", "vesk_superscript_7.font"},
};

/// Truncates, and clamps to the type's range.
template <typename Integer>
Integer narrow(double value) {
    using Limits = std::numeric_limits<Integer>;
    return Integer(std::clamp<double>(value, Limits::min(), Limits::max()));
}

/// Times travel as text, since a JSON number holds only 53 bits. What is no number counts as 0.
int64_t to_time(const char* text) {
    int64_t seconds = 0;
    if (strint_to_int64(text, nullptr, &seconds, 10) != StrintParseOverflowError) return seconds;
    return text[strcspn(text, "-0123456789")] == '-' ? INT64_MIN : INT64_MAX;
}

bool is_sane(const std::string& path) {
    return mg_path_is_sane(mg_str(path.c_str()));
}

bool fits(GuiDisplayId id, size_t width, size_t height) {
    const GuiDisplayParameters* display = gui_display_get_parameters(id);
    return width <= display->width && height <= display->height;
}

std::string size_text(GuiDisplayId id) {
    const GuiDisplayParameters* display = gui_display_get_parameters(id);
    return std::to_string(display->width) + "x" + std::to_string(display->height);
}

/// The fields that some type of element may leave out, which a value of another type would have
/// left out unnoticed. The others are refused as missing or as no valid choice. Null stands for
/// absent, as it does for the choices.
constexpr JsonMember kFields[] = {
    {"timeout", JsonType::Number, true},
    {"display_until", JsonType::String, true},
    {"x", JsonType::Number, true},
    {"y", JsonType::Number, true},
    {"width", JsonType::Number, true},
    {"height", JsonType::Number, true},
    {"scroll_rate", JsonType::Number, true},
    {"scroll_start_delay", JsonType::Number, true},
    {"scroll_repeat_delay", JsonType::Number, true},
    {"path", JsonType::String, true},
    {"stock_path", JsonType::String, true},
    {"opacity", JsonType::Number, true},
    {"section", JsonType::String, true},
    {"loop", JsonType::Bool, true},
    {"await_previous_end", JsonType::Bool, true},
    {"fill_colors", JsonType::Array, true},
    {"border_width", JsonType::Number, true},
    {"radius", JsonType::Number, true},
};

/// By `JsonType`.
constexpr std::string_view kTypeNames[] = {"be true or false", "be a number", "be a string",
                                           "be an array", "be an object"};

}  // namespace

bool ElementParser::parse(const cJSON* json, CanvasElement& element) {
    json_ = json;
    // A value of another type would otherwise count as absent, and its default be drawn.
    if (const JsonMember* mistyped = json_find_mistyped(json, kFields)) {
        return fail_invalid(mistyped->name, kTypeNames[static_cast<size_t>(mistyped->type)]);
    }
    const char* id = text("id");
    if (!id) return fail_missing("id");
    element.id = id;

    if (const cJSON* z_index = field("z_index")) {
        element.z_index = narrow<int32_t>(cJSON_IsNumber(z_index) ? z_index->valuedouble : -1);
        if (element.z_index < 0) return fail_invalid("z_index", "be >= 0");
    } else {
        element.z_index = std::exchange(next_z_index_, next_z_index_ + kZIndexStep);
    }

    if (!parse_times(element) || !parse_place(element) || !parse_content(element)) return false;
    ++index_;
    return true;
}

bool ElementParser::parse_times(CanvasElement& element) {
    element.timeout = narrow<uint32_t>(number("timeout").value_or(0));
    if (const char* until = text("display_until")) element.display_until = to_time(until);
    const bool has_both = element.timeout > 0 && element.display_until > 0;
    return !has_both || fail_not_exactly_one("timeout,display_until");
}

bool ElementParser::parse_place(CanvasElement& element) {
    element.x = narrow<int16_t>(number("x").value_or(0));
    element.y = narrow<int16_t>(number("y").value_or(0));
    return read_choice("align", kAlignments, element.align) &&
           read_choice("display", kDisplays, element.display);
}

bool ElementParser::parse_content(CanvasElement& element) {
    static constexpr std::string_view kTypes[] = {
        "text", "image", "animation", "rectangle", "countdown", "xpmbitmap",
    };
    static constexpr bool (ElementParser::*kParsers[std::size(kTypes)])(CanvasElement&) = {
        &ElementParser::parse_text,      &ElementParser::parse_image,
        &ElementParser::parse_animation, &ElementParser::parse_rectangle,
        &ElementParser::parse_countdown, &ElementParser::parse_xpm,
    };
    if (!text("type")) return fail_missing("type");
    size_t type = 0;
    return read_choice("type", kTypes, type) && (this->*kParsers[type])(element);
}

// The six types

bool ElementParser::parse_text(CanvasElement& element) {
    const char* words = text("text");
    if (!words) return fail_missing("text");
    const char* font_name = text("font");
    if (!font_name) return fail_missing("font");
    const auto* font = std::ranges::find(kFonts, std::string_view{font_name}, &FontRow::name);
    if (font == std::end(kFonts)) return fail_invalid("font");

    auto& label = element.content.emplace<CanvasText>(
        CanvasText{words, std::string{kStockFonts} + font->file, kWhite});
    return read_color(field("color"), "color", label.color) &&
           read_at_least("width", 1, label.width) &&
           read_at_least("scroll_rate", 0, label.scroll_rate_cpm) &&
           read_at_least("scroll_start_delay", 0, label.scroll_start_delay) &&
           read_at_least("scroll_repeat_delay", 0, label.scroll_repeat_delay);
}

bool ElementParser::parse_image(CanvasElement& element) {
    auto& image = element.content.emplace<CanvasImage>();
    if (!read_opacity(image.opacity) || !parse_path(kStockImages, image.file_path)) return false;

    const GuiDisplayParameters* display = gui_display_get_parameters(element.display);
    const auto size = image_check_file(image.file_path.c_str(), {display->width, display->height});
    if (!size) return fail(": failed to decode image " + image.file_path);
    if (fits(element.display, size->width, size->height)) return true;
    return fail(": image " + image.file_path + " exceeds display dimensions " +
                size_text(element.display) + ".");
}

bool ElementParser::parse_animation(CanvasElement& element) {
    auto& animation = element.content.emplace<CanvasAnimPlayer>();
    if (const char* section = text("section")) animation.section = section;
    if (cJSON_IsTrue(field("loop"))) animation.flags |= AnimFilePlayFlagLoop;
    if (cJSON_IsTrue(field("await_previous_end"))) animation.flags |= AnimFilePlayFlagFinishCurrent;
    return parse_path(kStockAnimations, animation.file_path) && read_opacity(animation.opacity);
}

bool ElementParser::parse_rectangle(CanvasElement& element) {
    const auto width = narrow<uint32_t>(number("width").value_or(0));
    if (width == 0) return fail_invalid("width", "be >= 1");
    const auto height = narrow<uint32_t>(number("height").value_or(0));
    if (height == 0) return fail_invalid("height", "be >= 1");

    auto& rectangle = element.content.emplace<CanvasRectangle>(CanvasRectangle{
        .width = width,
        .height = height,
        .border_width = 1,
        .fill_color = {kWhite, {}},
        .border_color = kWhite,
    });
    return parse_fill(rectangle) && read_at_least("border_width", 0, rectangle.border_width) &&
           read_at_least("radius", 0, rectangle.radius) &&
           read_color(field("border_color"), "border_color", rectangle.border_color);
}

bool ElementParser::parse_fill(CanvasRectangle& rectangle) {
    const cJSON* colors = field("fill_colors");
    const cJSON* start = cJSON_IsArray(colors) ? colors->child : nullptr;
    const cJSON* end = start ? start->next : nullptr;
    if (!read_choice("fill", kFills, rectangle.fill) ||
        !read_color(start, "fill_colors[0]", rectangle.fill_color[0]) ||
        !read_color(end, "fill_colors[1]", rectangle.fill_color[1])) {
        return false;
    }

    const bool is_gradient =
        rectangle.fill == RectangleFillGradientH || rectangle.fill == RectangleFillGradientV;
    if (is_gradient && cJSON_IsString(start) != cJSON_IsString(end)) {
        return fail_invalid("fill_colors",
                            "have exactly 2 elements with \"gradient_X\" fill value");
    }
    if (rectangle.fill == RectangleFillSolid && cJSON_IsString(end)) {
        return fail_invalid("fill_colors", "have only one element with \"solid\" fill value");
    }
    return true;
}

bool ElementParser::parse_countdown(CanvasElement& element) {
    auto& countdown = element.content.emplace<CanvasCountdown>(CanvasCountdown{.color = kWhite});
    if (!read_color(field("color"), "color", countdown.color)) return false;

    const char* timestamp = text("timestamp");
    if (!timestamp) return fail_missing("timestamp");
    countdown.timestamp = to_time(timestamp);

    if (!text("direction")) return fail_missing("direction");
    if (!read_choice("direction", kDirections, countdown.direction)) return false;
    if (!text("show_hours")) return fail_missing("show_hours");
    return read_choice("show_hours", kHours, countdown.hours);
}

bool ElementParser::parse_xpm(CanvasElement& element) {
    auto& image = element.content.emplace<CanvasRawImage>();
    if (!read_opacity(image.opacity)) return false;
    const char* data = text("data");
    if (!data) return fail_missing("data");

    const daxo::Owned<Xpm, xpm_free> xpm{xpm_alloc(data)};
    if (!xpm_decode_header(xpm)) return fail_invalid("data", "have valid XPM header");
    const XpmHeaderData header = xpm_get_header_data(xpm);
    if (header.colors_count > kMaxXpmColors || header.chars_per_pixel > kMaxXpmCharsPerPixel) {
        return fail_invalid("data", "have <= 32 colors and <= 4 chars per pixel");
    }
    if (!fits(element.display, header.width, header.height)) {
        return fail_invalid("data",
                            "be no larger than the display (" + size_text(element.display) + ")");
    }
    if (!xpm_decode_colors(xpm)) return fail_invalid("data", "have valid XPM color table");

    const bool is_front = element.display == GuiDisplayIdFront;
    size_t size;
    const daxo::Owned<void, free> pixels{
        xpm_decode_pixels(xpm, is_front ? XpmPixelFormatBGRA8888 : XpmPixelFormatLA88, &size)};
    if (!pixels) return fail_invalid("data", "have valid XPM pixel data");

    const auto* bytes = static_cast<const uint8_t*>(pixels.get());
    image.data.assign(bytes, bytes + size);
    image.width = header.width;
    image.height = header.height;
    image.format = is_front ? ImageColorFormatBGRA8888 : ImageColorFormatLA88;
    return true;
}

// The whole path is checked, as the application's name is the client's word too.
bool ElementParser::parse_path(std::string_view stock_folder, std::string& path) {
    const char* own = text("path");
    const char* stock = text("stock_path");
    if (!own == !stock) return fail_not_exactly_one("path,stock_path");

    if (own) {
        path.assign(kUserFolder).append(application_).append("/").append(own);
        return is_sane(path) || fail_invalid("path", "be clean, without path escape sequences");
    }
    const char* slash = strrchr(stock, '/');
    if (!slash || slash[1] == '\0') return fail_invalid("stock_path");
    path.assign(stock_folder).append(slash + 1);
    return is_sane(path) || fail_invalid("stock_path");
}

// Fields

const cJSON* ElementParser::field(const char* name) const {
    return cJSON_IsObject(json_) ? cJSON_GetObjectItemCaseSensitive(json_, name) : nullptr;
}

const char* ElementParser::text(const char* name) const {
    return cJSON_GetStringValue(field(name));
}

std::optional<double> ElementParser::number(const char* name) const {
    const cJSON* value = field(name);
    return cJSON_IsNumber(value) ? std::optional{value->valuedouble} : std::nullopt;
}

bool ElementParser::read_color(const cJSON* value, std::string_view name, Color& out) {
    if (!value || cJSON_IsNull(value)) return true;
    if (cJSON_IsString(value) && color_parse_hexa_string(value->valuestring, &out)) return true;
    return fail_invalid(name, "be in #RRGGBBAA format");
}

bool ElementParser::read_opacity(uint8_t& out) {
    const auto percent = narrow<int32_t>(number("opacity").value_or(kPercent));
    if (percent < 0 || percent > kPercent) return fail_invalid("opacity", "be in range [0; 100]");
    out = percent * UINT8_MAX / kPercent;
    return true;
}

bool ElementParser::read_at_least(const char* name, unsigned minimum, uint32_t& out) {
    const auto value = number(name);
    if (!value) return true;
    if (*value < minimum) return fail_invalid(name, "be >= " + std::to_string(minimum));
    out = narrow<uint32_t>(*value);
    return true;
}

template <typename Enum>
bool ElementParser::read_choice(const char* name, Names names, Enum& out) {
    const cJSON* value = field(name);
    if (!value || cJSON_IsNull(value)) return true;
    const std::string_view choice = cJSON_IsString(value) ? value->valuestring : "";
    const auto found = std::ranges::find(names, choice);
    if (choice.empty() || found == names.end()) return fail_not_one_of(name, names);
    out = Enum(found - names.begin());
    return true;
}

// Errors

bool ElementParser::fail(std::string_view what) {
    error_ = ("elements[" + std::to_string(index_) + "]").append(what);
    return false;
}

bool ElementParser::fail_missing(std::string_view name) {
    return fail(std::string{"."}.append(name).append(" is required"));
}

bool ElementParser::fail_invalid(std::string_view name, std::string_view must) {
    std::string what = std::string{"."}.append(name).append(" value is invalid");
    if (!must.empty()) what.append("; must ").append(must);
    return fail(what);
}

bool ElementParser::fail_not_one_of(std::string_view name, Names names) {
    std::string list;
    for (const std::string_view each : names) {
        if (!each.empty()) list.append(list.empty() ? "\"" : ", \"").append(each).append("\"");
    }
    return fail_invalid(name, "be one of: " + list);
}

bool ElementParser::fail_not_exactly_one(std::string_view names) {
    return fail(std::string{".{"}.append(names).append("}: exactly one of these must be present"));
}
