#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "applications/services/canvas/canvas_element.h"

struct cJSON;

/// Reads the elements of one drawing request, one after the other, and checks every field.
/// An element is an object whose deepest member is an array of colors.
inline constexpr size_t kElementDepth = 2;

class ElementParser {
public:
    explicit ElementParser(std::string_view application_name) : application_(application_name) {}

    /// Fills a fresh `element` from `json`, which may be null. On false see `error`.
    bool parse(const cJSON* json, CanvasElement& element);

    /// For the client, such as "elements[2].type is required".
    const std::string& error() const { return error_; }

private:
    using Names = std::span<const std::string_view>;

    bool parse_times(CanvasElement& element);
    bool parse_place(CanvasElement& element);
    bool parse_content(CanvasElement& element);

    bool parse_text(CanvasElement& element);
    bool parse_image(CanvasElement& element);
    bool parse_animation(CanvasElement& element);
    bool parse_rectangle(CanvasElement& element);
    bool parse_countdown(CanvasElement& element);
    bool parse_xpm(CanvasElement& element);

    bool parse_fill(CanvasRectangle& rectangle);
    bool parse_path(std::string_view stock_folder, std::string& path);

    // Null or nothing for a field that is absent or of another type.
    const cJSON* field(const char* name) const;
    const char* text(const char* name) const;
    std::optional<double> number(const char* name) const;

    // These leave `out` as it is when the field is absent.
    bool read_color(const cJSON* value, std::string_view name, Color& out);
    bool read_opacity(uint8_t& out);
    bool read_at_least(const char* name, unsigned minimum, uint32_t& out);
    template <typename Enum>
    bool read_choice(const char* name, Names names, Enum& out);

    // These set the error, and give false.
    bool fail(std::string_view what);
    bool fail_missing(std::string_view name);
    bool fail_invalid(std::string_view name, std::string_view must = {});
    bool fail_not_one_of(std::string_view name, Names names);
    bool fail_not_exactly_one(std::string_view names);

    std::string_view application_;
    const cJSON* json_ = nullptr;
    size_t index_ = 0;
    int32_t next_z_index_ = 0;
    std::string error_;
};
