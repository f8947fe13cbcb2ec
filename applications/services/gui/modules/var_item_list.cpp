#include "applications/services/gui/modules/var_item_list.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <vector>

#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/parts.h"
#include "lib/daxo/bind.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

enum class Kind : uint8_t { Number, Duration, Choice };

struct Range {
    int32_t min = 0;
    int32_t max = 0;
    uint32_t step = 1;

    /// The value on the steps that is not above `value`, or the nearer end.
    int32_t snap(int64_t value) const {
        const auto above_min = uint32_t(std::clamp<int64_t>(value, min, max) - min);
        return int32_t(int64_t{min} + above_min / step * step);
    }
};

Range checked_range(int32_t min, int32_t max, uint32_t step) {
    daxo_check(min <= max, "Range error: min > max");
    daxo_check(step != 0, "Step error: step must be non-zero");
    daxo_check((uint32_t(max) - uint32_t(min)) % step == 0,
               "Step error: range must be evenly divisible");
    return {min, max, step};
}

struct VarItemEditor : Part<> {
    VarItemEditor() {
        make_flex_row(this);
        lv_label_set_text_static(left_arrow, kLeftArrowText);
        lv_label_set_text_static(right_arrow, kRightArrowText);
        lv_label_ext_set_max_lines(text, 1);
        lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
        lv_obj_set_style_anim(text, row_text_scrolling(), LV_PART_MAIN);
    }

    void set_edited(bool edited) {
        lv_obj_set_state(this, LV_STATE_EDITED, edited);
        lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
        update();
    }

    void update() {
        lv_obj_set_state(left_arrow, LV_STATE_DISABLED, value == range.min);
        lv_obj_set_state(right_arrow, LV_STATE_DISABLED, value == range.max);
        write_value();
        if (lv_obj_has_state(this, LV_STATE_EDITED)) scroll_text(text);
    }

    lv_obj_t* left_arrow = widget_create(var_item_arrow_lvgl_class, this);
    lv_obj_t* text = lv_label_create(this);
    lv_obj_t* right_arrow = widget_create(var_item_arrow_lvgl_class, this);
    Kind kind = Kind::Number;
    Range range;
    int32_t value = 0;
    uint32_t flags = 0;
    std::string suffix;  ///< With the space before it.
    std::vector<std::string> choices;

private:
    void write_value() {
        if ((value == range.min && (flags & VarItemFlagMinIsInf)) ||
            (value == range.max && (flags & VarItemFlagMaxIsInf))) {
            return lv_label_set_text(text, "∞");  // a copy: dots are written into it
        }
        switch (kind) {
        case Kind::Number:
            return lv_label_set_text_fmt(text, "%" PRId32 "%s", value, suffix.c_str());
        case Kind::Duration: return write_duration(value / 60, value % 60);
        case Kind::Choice:
            return lv_label_set_text_fmt(text, "%s%s", choices[value].c_str(), suffix.c_str());
        }
    }

    void write_duration(int hours, int minutes) {
        if (hours == 0) return lv_label_set_text_fmt(text, "%d m", minutes);
        if (minutes == 0) return lv_label_set_text_fmt(text, "%d h", hours);
        lv_label_set_text_fmt(text, "%d:%02d", hours, minutes);
    }
};

}  // namespace

struct VarItem : Widget {
    VarItem() {
        make_flex_row(this);
        // Centred, the taller editor would leave the title's baseline by a pixel.
        lv_obj_set_style_flex_cross_place(this, LV_FLEX_ALIGN_START, LV_PART_MAIN);
        lv_label_set_text_static(cursor, kCursorText);
        lv_label_set_long_mode(cursor, LV_LABEL_LONG_MODE_CLIP);
        lv_obj_set_flex_grow(title, 1);
        lv_obj_set_style_anim(title, row_text_scrolling(), LV_PART_MAIN);
        lv_label_ext_set_max_lines(title, 1);
    }

    void style_front() {
        set_limits(LV_LABEL_LONG_MODE_CLIP, 28, 30);
        has_fader = true;
    }

    void style_back() { set_limits(LV_LABEL_LONG_MODE_DOTS, 56, 58); }

    using Events = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_DEFOCUSED, LV_EVENT_DRAW_POST>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t* event) {
        if constexpr (Code == LV_EVENT_DRAW_POST) {
            if (has_fader) draw_fade_before(lv_event_get_layer(event), this, coords_of(editor).x1);
        } else {
            set_focused(Code == LV_EVENT_FOCUSED);
        }
    }

    bool is_edited() const { return lv_obj_has_state(editor, LV_STATE_EDITED); }

    void set_edited(bool edited) {
        editor->set_edited(edited);
        lv_obj_set_state(cursor, LV_STATE_EDITED, edited);
        set_highlighted(!edited);
    }

    void step(int direction) {
        const Range& range = editor->range;
        const int32_t value = range.snap(editor->value + int64_t{range.step} * direction);
        if (std::exchange(editor->value, value) == value) return;
        editor->update();
        notify();
    }

    void notify() {
        if (callback) callback(this);
    }

    lv_obj_t* cursor = widget_create(var_item_cursor_lvgl_class, this);
    lv_obj_t* title = lv_label_create(this);
    VarItemEditor* editor = widget_create<VarItemEditor>(var_item_editor_lvgl_class, this);
    daxo::Callback<void(VarItem*)> callback;

private:
    void set_limits(lv_label_long_mode_t title_mode, int32_t min_title_px, int32_t max_value_px) {
        resting_mode = title_mode;
        lv_label_set_long_mode(title, title_mode);
        lv_obj_set_style_min_width(title, min_title_px, LV_PART_MAIN);
        lv_obj_set_style_max_width(editor->text, max_value_px, LV_PART_MAIN);
    }

    void set_focused(bool focused) {
        if (is_edited()) set_edited(false);
        set_highlighted(focused);
    }

    /// During an edit the highlight is the value's.
    void set_highlighted(bool highlighted) {
        lv_obj_set_state(this, LV_STATE_FOCUSED, highlighted);
        lv_obj_set_state(cursor, LV_STATE_FOCUSED, highlighted);
        if (highlighted) return scroll_text(title);
        lv_label_set_long_mode(title, resting_mode);
    }

    lv_label_long_mode_t resting_mode = LV_LABEL_LONG_MODE_CLIP;
    bool has_fader = false;
};

struct VarItemList : MenuBase {
    bool on_input(const InputEvent& event) {
        VarItem* item = focused_row<VarItem>();
        if (is_confirmation(event)) {
            if (item) item->set_edited(!item->is_edited());
            return true;
        }
        if (!item || !item->is_edited()) return move_focus(event);

        if (event.type != InputTypeShort) return false;
        switch (event.key) {
        case InputKeyUp: item->step(1); return true;
        case InputKeyDown: item->step(-1); return true;
        case InputKeyBack: return end_edit(true);
        default: return false;
        }
    }

    bool end_edit(bool notify) {
        VarItem* item = focused_row<VarItem>();
        if (!item || !item->is_edited()) return false;
        item->set_edited(false);
        if (notify) item->notify();
        return true;
    }

    VarItem* add(const char* title, Kind kind, Range range, const char* suffix,
                 daxo::Callback<void(VarItem*)> callback, std::vector<std::string> choices = {}) {
        auto* item = widget_create<VarItem>(var_item_lvgl_class, this);
        lv_label_set_text(item->title, required(title));
        item->callback = callback;

        VarItemEditor& editor = *item->editor;
        editor.kind = kind;
        editor.range = range;
        editor.value = range.min;
        editor.choices = std::move(choices);
        if (suffix) editor.suffix.append(" ").append(suffix);
        editor.update();
        add_row(item);
        return item;
    }
};

constinit const lv_obj_class_t var_item_list_lvgl_class = widget_class<VarItemList>(
    {.base_class = &menu_base_lvgl_class, .name = "widget-var-item-list"});

constinit const lv_obj_class_t var_item_lvgl_class =
    widget_class<VarItem>({.name = "var-item", .height_def = LV_SIZE_CONTENT});

constinit const lv_obj_class_t var_item_editor_lvgl_class = widget_class<VarItemEditor>({
    .base_class = &lv_obj_class,
    .name = "var-item-editor",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

constinit const lv_obj_class_t var_item_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "var-item-cursor",
};

constinit const lv_obj_class_t var_item_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "var-item-arrow",
};

VarItemList* var_item_list_alloc(Widget* parent) {
    return widget_create<VarItemList>(var_item_list_lvgl_class, parent);
}

void var_item_list_free(VarItemList* list) {
    widget_free(list);
}

Widget* var_item_list_get_base(VarItemList* list) {
    return required(list);
}

VarItem* var_item_list_add_spinbox(VarItemList* list, const char* label, const char* suffix,
                                   int32_t min, int32_t max, uint32_t step,
                                   VarItemChangeCallback callback, void* context) {
    return required(list)->add(label, Kind::Number, checked_range(min, max, step), suffix,
                               {callback, context});
}

VarItem* var_item_list_add_timebox(VarItemList* list, const char* label, int32_t min_mn,
                                   int32_t max_mn, uint32_t step_mn, VarItemChangeCallback callback,
                                   void* context) {
    return required(list)->add(label, Kind::Duration, checked_range(min_mn, max_mn, step_mn),
                               nullptr, {callback, context});
}

VarItem* var_item_list_add_selector(VarItemList* list, const char* label, const char* suffix,
                                    const char* const* choice_text, uint32_t choice_count,
                                    VarItemChangeCallback callback, void* context) {
    daxo_check(list && choice_text && choice_count > 0);
    std::vector<std::string> choices;
    for (uint32_t i = 0; i < choice_count; ++i) choices.emplace_back(required(choice_text[i]));
    return list->add(label, Kind::Choice, {.max = int32_t(choice_count - 1)}, suffix,
                     {callback, context}, std::move(choices));
}

VarItem* var_item_list_add_switch(VarItemList* list, const char* label,
                                  VarItemChangeCallback callback, void* context) {
    static constexpr const char* kChoices[] = {"Off", "On"};
    return var_item_list_add_selector(list, label, nullptr, kChoices, std::size(kChoices), callback,
                                      context);
}

void var_item_list_enter_edit_mode(VarItemList* list, VarItem* item) {
    daxo_check(list && item && lv_obj_get_parent(item) == list);
    var_item_focus(item);
    item->set_edited(true);
}

bool var_item_list_exit_edit_mode(VarItemList* list, bool apply_changes) {
    return required(list)->end_edit(apply_changes);
}

Widget* var_item_get_base(VarItem* item) {
    return required(item);
}

void var_item_set_value(VarItem* item, int32_t value) {
    VarItemEditor& editor = *required(item)->editor;
    value = editor.range.snap(value);
    if (std::exchange(editor.value, value) != value) editor.update();
}

int32_t var_item_get_value(const VarItem* item) {
    return required(item)->editor->value;
}

void var_item_set_flags(VarItem* item, uint32_t flags) {
    required(item)->editor->flags = flags;
    item->editor->update();
}

void var_item_focus(VarItem* item) {
    if (!required(item)->is_edited()) lv_group_focus_obj(item);
}
