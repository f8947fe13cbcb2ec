#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "lib/graphics/extensions.h"
#include "lib/graphics/render/task.h"
#include "lib/graphics/text/lines.h"
#include "lib/graphics/tree/layout.h"

namespace gfx {

class Label {
public:
    explicit Label(lv_obj_t* obj) : obj_(obj) {}
    ~Label() { revert_dots(); }

    static Label& of(const void* obj) { return *static_cast<const lv_label_t*>(obj)->label; }

    const char* text() {
        revert_dots();
        return text_;
    }
    lv_label_long_mode_t mode() const { return mode_; }

    void set_text(const char* text, std::unique_ptr<char[]> owner) {
        revert_dots();
        // Setting the same text again is common, and should not cost a frame.
        const bool same = owned_ && owner && strcmp(text, text_) == 0;
        text_ = text;
        owned_ = std::move(owner);
        if (!same) refresh_text();
    }

    void set_mode(lv_label_long_mode_t mode) {
        mode_ = mode;
        stop_scrolling();
        refresh_text();
    }

    /// set_mode() and then set_text(), which the mode's refresh leaves nothing to refresh for.
    void set_mode_and_text(lv_label_long_mode_t mode, const char* text,
                           std::unique_ptr<char[]> owner) {
        revert_dots();
        text_ = text;
        owned_ = std::move(owner);
        set_mode(mode);
    }

    void set_recolor(bool recolor) {
        if (std::exchange(recolor_, recolor) != recolor) refresh_text();
    }

    void refresh() {
        // Accents and descenders may stand outside a label that was cut to its capitals' height.
        // Only a new font moves them.
        const int32_t overhang = font()->line_height / 4;
        if (overhang != obj_->node->overhang) {
            lv_obj_invalidate(obj_);
            obj_->node->overhang = overhang;
        }
        refresh_text();
    }

    /// After a new text, mode or recolouring, which leave the font as it was.
    void refresh_text() {
        revert_dots();
        measure_ = Measure::None;
        lv_obj_invalidate(obj_);
        lv_obj_refresh_self_size(obj_);
        update_scrolling();
    }

    using Codes = gfx::EventCodes<LV_EVENT_STYLE_CHANGED, LV_EVENT_SIZE_CHANGED,
                                  LV_EVENT_GET_SELF_SIZE, LV_EVENT_DRAW_MAIN>;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        Label& label = of(event->current_target);
        if constexpr (Code == LV_EVENT_STYLE_CHANGED) {
            // A new size, padding or flex setting changes no measure at a given width, nor how far
            // the glyphs stand out: only the scroll may change with the room.
            if (event->param == &gfx::kTextStylesKept) return label.update_scrolling();
            label.refresh();
        } else if constexpr (Code == LV_EVENT_SIZE_CHANGED) {
            label.update_scrolling();
        } else if constexpr (Code == LV_EVENT_GET_SELF_SIZE) {
            label.report_size(*static_cast<lv_point_t*>(event->param));
        } else {
            label.draw(lv_event_get_layer(event));
        }
    }

private:
    static constexpr int32_t kDefaultPixelsPerSecond = 40;
    static constexpr int32_t kMinScrollMs = 300;
    static constexpr int32_t kMaxScrollMs = 10'000;
    static constexpr uint32_t kTurnDelayMs = 300;

    struct Measured {
        int32_t max_width;
        lv_point_t size;
    };

    /// Whether `measured_` is the text's size at `width`: a text that needed no break has the same
    /// size at any width from its own up.
    bool measured_at(int32_t width) const {
        return measure_ != Measure::None &&
               (width == measured_.max_width ||
                (measure_ == Measure::Unbroken && measured_.size.x <= width));
    }

    /// lv_obj_get_style_text_font(), through the ancestors' summaries: a label asks for it at each
    /// change of its text, mode or styles.
    const lv_font_t* font() const {
        const lv_style_value_t* value = inherited_value<LV_STYLE_TEXT_FONT>(obj_);
        return value ? static_cast<const lv_font_t*>(value->ptr) : lv_font_get_default();
    }
    bool wraps() const {
        return mode_ == LV_LABEL_LONG_MODE_WRAP || mode_ == LV_LABEL_LONG_MODE_DOTS;
    }

    lv_text_flag_t flags() const {
        return (recolor_ ? LV_TEXT_FLAG_RECOLOR : 0) | (wraps() ? 0 : LV_TEXT_FLAG_EXPAND);
    }

    TextSize measure(const lv_font_t* font, int32_t max_width) {
        revert_dots();
        // An empty text is one line of no width, whatever its spacing: a hidden or unused part of
        // a row, such as a row's value, is often one.
        if (text_[0] == '\0') return {{0, std::min(font->line_height, kMaxExtent)}, false};
        // Inherited from ancestors that seldom set them, so looked up through their summaries.
        return measure_text(text_, font, inherited_number<LV_STYLE_TEXT_LETTER_SPACE>(obj_),
                            inherited_number<LV_STYLE_TEXT_LINE_SPACE>(obj_), max_width, flags());
    }

    lv_point_t text_size() {
        int32_t max_width = kMaxExtent;
        if (wraps()) {
            const bool free = fits_content(obj_, kX);
            max_width =
                (free ? size_limits(obj_, kX).max : width(obj_->coords)) - space(obj_, kX).sum();
        }
        // The layout tries a label at several widths: one that its text fits without a break
        // measures nothing anew.
        if (!measured_at(max_width)) {
            const lv_font_t* const font = this->font();
            auto [size, wrapped] = measure(font, max_width);
            // The dots come where the room ends, not where the last whole word does.
            if (mode_ == LV_LABEL_LONG_MODE_DOTS && size.y > font->line_height) {
                size.x = std::min(measure(font, LV_COORD_MAX).size.x, max_width);
            }
            measured_ = {max_width, size};
            measure_ = wrapped ? Measure::Broken : Measure::Unbroken;
        }
        return measured_.size;
    }

    void report_size(lv_point_t& size) {
        const lv_point_t own = text_size();
        size = {std::max(size.x, own.x), std::max(size.y, own.y)};
    }

    static void set_offset(void* obj, int32_t offset) {
        of(obj).offset_ = offset;
        lv_obj_invalidate(static_cast<lv_obj_t*>(obj));
    }

    void stop_scrolling() {
        lv_anim_delete(obj_, set_offset);
        if (scroll_axis_) set_offset(obj_, 0);
        scroll_axis_.reset();
    }

    std::optional<Axis> overflowing_axis() {
        if (mode_ != LV_LABEL_LONG_MODE_SCROLL && mode_ != LV_LABEL_LONG_MODE_SCROLL_CIRCULAR) {
            return std::nullopt;
        }
        lv_point_t size = text_size();
        const lv_area_t room = content_area(obj_);
        if (size.x > width(room)) return kX;
        if (size.y > height(room) && size.y > font()->line_height) return kY;
        return std::nullopt;
    }

    int32_t scroll_distance(Axis axis) {
        lv_point_t size = text_size();
        if (mode_ == LV_LABEL_LONG_MODE_SCROLL) {
            return along(size, axis) - extent(content_area(obj_), axis);
        }
        if (axis == kY) return size.y + font()->line_height;
        return size.x + LV_LABEL_WAIT_CHAR_COUNT * lv_font_get_glyph_width(font(), ' ', ' ');
    }

    lv_anim_t scroll_animation() const {
        auto duration = int32_t(
            std::min<uint32_t>(lv_obj_get_style_anim_duration(obj_, LV_PART_MAIN), INT32_MAX));
        if (duration == 0) {
            duration = std::clamp(distance_ * (1000 / kDefaultPixelsPerSecond), kMinScrollMs,
                                  kMaxScrollMs);
        }
        lv_anim_t anim;
        lv_anim_init(&anim);
        lv_anim_set_var(&anim, obj_);
        lv_anim_set_exec_cb(&anim, set_offset);
        lv_anim_set_values(&anim, 0, -distance_);
        lv_anim_set_duration(&anim, duration);
        lv_anim_set_repeat_count(&anim, LV_ANIM_REPEAT_INFINITE);
        lv_anim_set_early_apply(&anim, false);
        if (mode_ == LV_LABEL_LONG_MODE_SCROLL) {
            anim.reverse_duration = duration;
            anim.reverse_delay = anim.repeat_delay = kTurnDelayMs;
        }
        if (const lv_anim_t* model = lv_obj_get_style_anim(obj_, LV_PART_MAIN)) {
            anim.act_time = model->act_time;
            anim.repeat_cnt = model->repeat_cnt;
            anim.repeat_delay = model->repeat_delay;
            anim.reverse_delay = model->reverse_delay;
            anim.completed_cb = model->completed_cb;
        }
        return anim;
    }

    void update_scrolling() {
        const std::optional<Axis> axis = overflowing_axis();
        if (axis != scroll_axis_) stop_scrolling();
        if (!axis) return;
        scroll_axis_ = axis;
        distance_ = scroll_distance(*axis);
        lv_obj_invalidate(obj_);

        lv_anim_t anim = scroll_animation();
        // A text that changes while it scrolls, such as a clock, goes on from where it is.
        if (const lv_anim_t* running = lv_anim_get(obj_, set_offset)) {
            if (running->act_time < anim.duration) anim.act_time = running->act_time;
            anim.reverse_play_in_progress = running->reverse_play_in_progress;
            if (anim.reverse_play_in_progress) std::swap(anim.start_value, anim.end_value);
            lv_anim_delete(obj_, set_offset);
        }
        offset_ = lv_anim_path_linear(&anim);
        lv_anim_start(&anim);
    }

    /// Whether the measure says that every line at the room's width stands within its height, so
    /// that the lines need not be broken again to find where the dots go.
    bool all_lines_fit(const lv_area_t& room, int32_t line_height, int32_t pitch) const {
        if (pitch <= 0 || !measured_at(width(room)) || measured_.size.y >= kMaxExtent) return false;
        const int32_t lines = (measured_.size.y + pitch - line_height) / pitch;
        return lines <= 1 || (lines - 1) * pitch + line_height <= height(room);
    }

    /// Where the shown text ends when the dots come after it: its end when every line fits.
    size_t cut_for_dots(const lv_draw_label_dsc_t& dsc, const lv_area_t& room, size_t length) {
        const int32_t line_height = dsc.font->line_height;
        const int32_t pitch = line_height + dsc.line_space;
        if (all_lines_fit(room, line_height, pitch)) return length;
        const BinaryFont font(*dsc.font);
        LineBreaker lines(text_, font, dsc.letter_space, width(room), dsc.flag);
        for (int32_t y = room.y1; !lines.at_end() && y <= room.y2; y += pitch) {
            const Line line = lines.next();
            if (lines.at_end() || y + pitch + line_height - 1 <= room.y2) continue;
            const int32_t dot = font.advance('.', '.') + dsc.letter_space;
            Line shown = lines.shorten(line, width(room) - kDotCount * dot);
            for (uint32_t i = 0; i < shown.letter_count; ++i) shown.text.next();
            // The dots and the terminator overwrite the text, so they must fit within it.
            size_t end = std::min<size_t>(shown.text.position() - text_,
                                          length - std::min(length, kDotCount));
            while (end > 0 && (text_[end] & 0xC0) == 0x80) --end;  // not inside a letter
            return end;
        }
        return length;
    }

    // Dots go into the text itself, in place of the bytes where the shown part ends, and those
    // bytes come back before anything else reads the text. A text that fits gets its terminator
    // written anew, so a static text in dots mode must be writable memory whether it is cut or not.
    void place_dots(const lv_draw_label_dsc_t& dsc, const lv_area_t& room) {
        revert_dots();
        const size_t length = strlen(text_);
        const size_t end = cut_for_dots(dsc, room, length);
        const size_t dots = std::min(kDotCount, length - end);
        char* text =
            const_cast<char*>(text_);  // the caller's memory, as the real library writes it
        dots_at_ = end;
        dots_saved_ = dots + 1;
        memcpy(saved_, text + end, dots_saved_);
        memset(text + end, '.', dots);
        text[end + dots] = '\0';
    }

    void revert_dots() {
        if (dots_saved_ == 0) return;
        memcpy(const_cast<char*>(text_) + dots_at_, saved_, std::exchange(dots_saved_, 0));
    }

    void draw(lv_layer_t* layer) {
        lv_draw_label_dsc_t dsc;
        lv_draw_label_dsc_init(&dsc);
        lv_obj_init_draw_label_dsc(obj_, LV_PART_MAIN, &dsc);
        dsc.text = text_;
        dsc.flag = flags();
        const lv_area_t room = content_area(obj_);
        // The measure says whether a line would break at the room's width: where none does, only
        // the newlines end the lines, and the renderer need not break them again.
        const bool unbroken = measure_ == Measure::Unbroken && measured_at(width(room));
        if (mode_ == LV_LABEL_LONG_MODE_DOTS) {
            place_dots(dsc, room);
            // The task keeps what it shows: anything that measures the label before the frame is
            // rendered puts the cut bytes back. A text that was not cut is the label's as it is.
            dsc.text_local = dots_saved_ > 1;
            if (unbroken && !dsc.text_local) dsc.flag |= LV_TEXT_FLAG_EXPAND;
            return lv_draw_label(layer, &dsc, &room);
        }
        if (unbroken) dsc.flag |= LV_TEXT_FLAG_EXPAND;
        if (mode_ == LV_LABEL_LONG_MODE_WRAP) {
            dsc.ofs_y = -obj_->node->scroll.y;
            return lv_draw_label(layer, &dsc, &room);
        }

        const ClipScope clip(layer, room);
        if (!scroll_axis_) return lv_draw_label(layer, &dsc, &room);
        if (scroll_axis_ == kX) dsc.align = LV_TEXT_ALIGN_LEFT;
        int32_t& offset = scroll_axis_ == kX ? dsc.ofs_x : dsc.ofs_y;
        offset = offset_;
        lv_draw_label(layer, &dsc, &room);
        offset += distance_;
        if (mode_ == LV_LABEL_LONG_MODE_SCROLL_CIRCULAR && offset < extent(room, *scroll_axis_)) {
            lv_draw_label(layer, &dsc, &room);
        }
    }

    static constexpr size_t kDotCount = 3;

    lv_obj_t* obj_;
    const char* text_ = &blank_;
    std::unique_ptr<char[]> owned_;
    size_t dots_at_ = 0;
    char saved_[kDotCount + 1] = {};
    uint8_t dots_saved_ = 0;  ///< Bytes in `saved_`; none while the text is whole.
    Measured measured_{};
    int32_t distance_ = 0;  ///< Of one scroll.
    int32_t offset_ = 0;
    // The small fields close the object, packed: every label has one, and the heap rounds each
    // block up to its next step.
    std::optional<Axis> scroll_axis_;
    lv_label_long_mode_t mode_ : 8 = LV_LABEL_LONG_MODE_WRAP;
    bool recolor_ = false;
    enum class Measure : uint8_t { None, Broken, Unbroken } measure_ = Measure::None;
    // A fresh label's text is its own, writable like the copy that the real library starts with,
    // since dots are written into the text.
    char blank_ = '\0';
};

}  // namespace gfx

using gfx::Label;

namespace {

/// Named, as every class's destructor is, so that the stack report finds where a deletion goes.
void destruct(const lv_obj_class_t*, lv_obj_t* obj) {
    delete &Label::of(obj);
}

}  // namespace

constinit const lv_obj_class_t lv_label_class = gfx::with_events<Label>({
    .base_class = &lv_obj_class,
    .constructor_cb =
        [](const lv_obj_class_t*, lv_obj_t* obj) {
            reinterpret_cast<lv_label_t*>(obj)->label = new Label(obj);
        },
    .destructor_cb = destruct,
    .name = "label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_label_t),
});

lv_obj_t* lv_label_create(lv_obj_t* parent) {
    return gfx::create_and_init(lv_label_class, parent);
}

namespace {

std::unique_ptr<char[]> copy_of(const char* text) {
    const size_t size = strlen(text) + 1;
    auto copy = std::make_unique_for_overwrite<char[]>(size);
    memcpy(copy.get(), text, size);
    return copy;
}

}  // namespace

void lv_label_set_text(lv_obj_t* obj, const char* text) {
    if (!text) return Label::of(obj).refresh();
    std::unique_ptr<char[]> copy = copy_of(text);
    const char* kept = copy.get();
    Label::of(obj).set_text(kept, std::move(copy));
}

void gfx::set_label_text(lv_obj_t* obj, lv_label_long_mode_t mode, const char* text) {
    std::unique_ptr<char[]> copy = copy_of(text);
    const char* kept = copy.get();
    Label::of(obj).set_mode_and_text(mode, kept, std::move(copy));
}

void lv_label_set_text_fmt(lv_obj_t* obj, const char* format, ...) {
    // A label's formatted text is mostly a number or two: it is formatted once, onto the stack,
    // and only a longer one again into its own block.
    char short_text[24];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(short_text, sizeof(short_text), format, arguments);
    va_end(arguments);
    if (length < 0) {  // A format that cannot be written shows as nothing.
        length = 0;
        short_text[0] = '\0';
    }
    const size_t size = size_t(length) + 1;

    auto text = std::make_unique_for_overwrite<char[]>(size);
    char* kept = text.get();
    if (size <= sizeof(short_text)) {
        memcpy(kept, short_text, size);
    } else {
        va_start(arguments, format);
        vsnprintf(kept, size, format, arguments);
        va_end(arguments);
    }
    Label::of(obj).set_text(kept, std::move(text));
}

void lv_label_set_text_static(lv_obj_t* obj, const char* text) {
    Label& label = Label::of(obj);
    if (!text || text == label.text()) return label.refresh();
    label.set_text(text, nullptr);
}

const char* lv_label_get_text(const lv_obj_t* obj) {
    return Label::of(obj).text();
}

void lv_label_set_long_mode(lv_obj_t* obj, lv_label_long_mode_t mode) {
    Label::of(obj).set_mode(mode);
}

lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t* obj) {
    return Label::of(obj).mode();
}

void lv_label_set_recolor(lv_obj_t* obj, bool enable) {
    Label::of(obj).set_recolor(enable);
}
