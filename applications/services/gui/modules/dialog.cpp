/*
 * Shows an icon, a main text, a sub text and two options, and reports the index of the selected
 * option when the user confirms. Keys and `dialog_select_option` both end in `select`, which
 * stores the index and moves the focus state, so the callback and the screen agree. The main text
 * is measured word by word in `keep_words_whole`, after each `dialog_set_text` and again when the
 * label changes size. That measuring overrides the height limit of the theme, so the dialog
 * remembers the limit while it is being built.
 */
#include "applications/services/gui/modules/dialog.h"

#include <algorithm>
#include <string_view>

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"
#include "lib/daxo/bind.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

// One option's row: a cursor followed by its label. Both are made by the member initialisers, so
// they exist when the constructor body runs.
struct DialogOption : Part<> {
    DialogOption() {
        make_flex_row(this);
        // The label keeps this pointer and copies nothing, so the text must outlive the row.
        lv_label_set_text_static(arrow, kCursorText);
        lv_label_set_long_mode(label, LV_LABEL_LONG_MODE_SCROLL);
    }

    // LVGL does not hand a state down to children, so the row and both its parts are set one by
    // one. Without that, the colours from `set_focused_color`, which sit on the parts, would not
    // show.
    void set_focused(bool focused) {
        for (lv_obj_t* obj : {static_cast<lv_obj_t*>(this), arrow, label}) {
            lv_obj_set_state(obj, LV_STATE_FOCUSED, focused);
        }
    }

    void set_focused_color(Color color) {
        for (lv_obj_t* obj : {arrow, label}) {
            lv_obj_set_style_text_color(obj, to_lv_color(color), LV_STATE_FOCUSED);
        }
    }

    // Created before the label, so it comes first in the row.
    lv_obj_t* arrow = widget_create(dialog_cursor_lvgl_class, this);
    lv_obj_t* label = lv_label_create(this);
};

}  // namespace

struct Dialog : Widget {
    Dialog() {
        show_image(icon, nullptr);
        lv_label_set_long_mode(text_main, LV_LABEL_LONG_MODE_DOTS);
        lv_label_set_long_mode(text_sub, LV_LABEL_LONG_MODE_DOTS);
        lv_label_ext_set_max_lines(text_sub, 1);
        show_text(text_sub, nullptr);
        // `selected` starts at 0, but the options get their focus state only through this call.
        select(0);
    }

    // Stacks the two texts and centres them vertically, in a box that takes the room left over.
    void style_front() {
        lv_obj_set_style_margin_right(icon, 2, LV_PART_MAIN);
        lv_obj_set_flex_flow(text_box, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_style_flex_main_place(text_box, LV_FLEX_ALIGN_CENTER, LV_PART_MAIN);
        lv_obj_set_size(text_box, lv_pct(100), lv_pct(100));
        lv_obj_set_flex_grow(text_box, 1);
        // Two lines fill the matrix only when they share the room for accents and descenders.
        lv_obj_set_style_pad_row(text_box, -2, LV_PART_MAIN);
        lv_obj_set_style_pad_row(option_box, -2, LV_PART_MAIN);
    }

    void style_back() {
        lv_obj_set_width(text_box, lv_pct(100));
        lv_obj_set_width(option_box, lv_pct(100));
    }

    // Takes short presses only. Confirming counts as handled even when no callback is set, while
    // other keys and press types are left to the caller.
    bool on_input(const InputEvent& event) {
        if (event.type != InputTypeShort) return false;
        switch (event.key) {
        case InputKeyUp: select(1); return true;
        case InputKeyDown: select(0); return true;
        case InputKeyOk:
        case InputKeyStart:
            if (callback) callback(selected);
            return true;
        default: return false;
        }
    }

    // Expects 0 or 1 and does not check it: with any other index neither option would have the
    // focus. Selecting the same option again changes nothing.
    void select(uint8_t index) {
        selected = index;
        options[0]->set_focused(index == 0);
        options[1]->set_focused(index == 1);
    }

    // Members are initialised from top to bottom: each box must come before what is created in it,
    // and children keep the order in which they are created.
    lv_obj_t* icon = lv_image_create(this);
    lv_obj_t* text_box = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* text_main = widget_create(dialog_text_lvgl_class, text_box);
    /// What the display's theme lets the text grow to: on the matrix, the height of its box.
    int32_t text_max_height = lv_obj_get_style_max_height(text_main, LV_PART_MAIN);
    lv_obj_t* text_sub = widget_create(dialog_text_sub_lvgl_class, text_box);
    lv_obj_t* option_box = make_box(this, LV_FLEX_FLOW_COLUMN);
    DialogOption* options[2] = {
        widget_create<DialogOption>(dialog_option_lvgl_class, option_box),
        widget_create<DialogOption>(dialog_option_lvgl_class, option_box),
    };
    uint8_t selected = 0;
    daxo::Callback<void(uint8_t)> callback;
};

constinit const lv_obj_class_t dialog_lvgl_class = widget_class<Dialog>({.name = "widget-dialog"});

constinit const lv_obj_class_t dialog_option_lvgl_class = widget_class<DialogOption>({
    .base_class = &lv_obj_class,
    .name = "dialog-option",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

namespace {

/// A word wider than the room would be broken inside, and go on on the next line: the text ends
/// with the line that such a word begins, where the dots show that it goes on. Otherwise the text
/// grows as far as the theme lets it, and has its dots where that ends.
void keep_words_whole(lv_obj_t* text) {
    // The label sits in the text box and the box in the dialog, hence two steps up. The cast is
    // unchecked, so a label of this class must not be put anywhere else.
    const auto* dialog = static_cast<const Dialog*>(lv_obj_get_parent(lv_obj_get_parent(text)));
    // The room is that of the box, as the label's own width may depend on its text.
    const int32_t room = lv_obj_get_content_width(lv_obj_get_parent(text));
    const lv_font_t* font = lv_obj_get_style_text_font(text, LV_PART_MAIN);
    const int32_t letter_space = lv_obj_get_style_text_letter_space(text, LV_PART_MAIN);
    const auto width = [&](std::string_view part) {
        return lv_text_get_width(part.data(), uint32_t(part.size()), font, letter_space);
    };
    const int32_t space = width(" ") + letter_space;
    const std::string_view whole = lv_label_get_text(text);
    uint32_t line = 0;
    int32_t used = 0;  // of the line, by the words on it
    for (size_t begin = 0; begin < whole.size();) {
        // The last word has no separator after it. `find_first_of` then gives `npos`, which is cut
        // to the length, and `begin` ends up past the end and stops the loop.
        const size_t end = std::min(whole.find_first_of(" \n", begin), whole.size());
        const int32_t word = width(whole.substr(begin, end - begin));
        if (used > 0 && used + space + word > room) {
            ++line;
            used = 0;
        }
        // `line` counts from 0, hence the 1 added. Later words no longer matter, because the text
        // ends here.
        if (word > room) return lv_label_ext_set_max_lines(text, line + 1);
        used += (used > 0 ? space : 0) + word;
        // A line break in the text starts a new line however much room is left.
        if (end < whole.size() && whole[end] == '\n') {
            ++line;
            used = 0;
        }
        begin = end + 1;
    }
    // No word is too wide, or the text is empty, so a limit left by an earlier text or a narrower
    // box has to go.
    lv_obj_set_style_max_height(text, dialog->text_max_height, LV_PART_MAIN);
}

// Measures again when the label changes size, since the room may have changed too. A new limit can
// itself change the size, but the same text in the same room gives the same limit, so this
// settles.
struct DialogTextEvents {
    using Codes = gfx::EventCodes<LV_EVENT_SIZE_CHANGED>;
    template <lv_event_code_t>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        keep_words_whole(lv_event_get_current_target_obj(event));
    }
};

}  // namespace

constinit const lv_obj_class_t dialog_text_lvgl_class = gfx::with_events<DialogTextEvents>({
    .base_class = &lv_label_class,
    .name = "dialog-text",
});

constinit const lv_obj_class_t dialog_text_sub_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "dialog-text-sub",
};

constinit const lv_obj_class_t dialog_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "dialog-cursor",
};

Dialog* dialog_alloc(Widget* parent) {
    return widget_create<Dialog>(dialog_lvgl_class, parent);
}

void dialog_free(Dialog* dialog) {
    widget_free(dialog);
}

Widget* dialog_get_base(Dialog* dialog) {
    return required(dialog);
}

void dialog_set_text(Dialog* dialog, const char* text) {
    lv_label_set_text(required(dialog)->text_main, text);
    // The width of the box is known only once the layout has run, and the measuring needs it.
    lv_obj_update_layout(dialog->text_main);
    // Called directly, because a new text may leave the label at its old size and then no size
    // event comes.
    keep_words_whole(dialog->text_main);
}

void dialog_set_text_sub(Dialog* dialog, const char* text) {
    show_text(required(dialog)->text_sub, text);
}

void dialog_set_icon(Dialog* dialog, const char* source) {
    show_image(required(dialog)->icon, source);
}

void dialog_set_options(Dialog* dialog, const char* text_0, const char* text_1) {
    lv_label_set_text(required(dialog)->options[0]->label, text_0);
    lv_label_set_text(dialog->options[1]->label, text_1);
}

void dialog_set_option_colors(Dialog* dialog, Color color_0, Color color_1) {
    required(dialog)->options[0]->set_focused_color(color_0);
    dialog->options[1]->set_focused_color(color_1);
}

void dialog_select_option(Dialog* dialog, uint8_t index) {
    // The one place where an index from outside is checked before `select` uses it.
    daxo_check(dialog && index < std::size(dialog->options));
    dialog->select(index);
}

void dialog_set_callback(Dialog* dialog, DialogCallback callback, void* context) {
    required(dialog)->callback = {callback, context};
}
