#include "applications/services/gui/modules/smenu/smenu_item_editable.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <vector>

#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/modules/smenu/smenu_item_class.h"

struct SMenuItemEditable : SMenuItem {
    void style_front() {
        SMenuItem::style_front();
        lv_obj_set_style_text_opa(right_box(), LV_OPA_40, LV_STATE_FOCUSED);
        lv_obj_set_style_text_opa(right_box(), LV_OPA_COVER, LV_STATE_EDITED);
        for (lv_obj_t* arrow : {left_arrow_, right_arrow_}) {
            lv_obj_set_style_text_opa(arrow, LV_OPA_40, LV_STATE_DISABLED);
        }
        lv_obj_set_style_pad_hor(value_label_, 1, LV_PART_MAIN);
    }

    void style_back() {
        SMenuItem::style_back();
        lv_obj_set_style_radius(right_box(), 4, LV_PART_MAIN);
        lv_obj_set_style_text_color(right_box(), lv_color_black(), LV_STATE_EDITED);
        lv_obj_set_style_bg_opa(right_box(), LV_OPA_COVER, LV_STATE_EDITED);
        for (lv_obj_t* arrow : {left_arrow_, right_arrow_}) {
            lv_obj_set_style_text_color(arrow, lv_color_hex(0x888888), LV_STATE_DISABLED);
        }
        lv_obj_set_style_pad_hor(value_label_, 2, LV_PART_MAIN);
    }

    using Events = gfx::EventCodes<LV_EVENT_DEFOCUSED>;
    template <lv_event_code_t>
    void on_event(lv_event_t*) {
        if (is_edited()) set_edited(false);
    }

    bool on_input(const InputEvent& event) {
        if (!is_active() || event.type != InputTypeShort) return false;
        if (is_confirmation(event)) {
            set_edited(!is_edited());
            return true;
        }
        if (!is_edited()) return false;

        // To the next multiple of the step; the value need not be one.
        const int32_t remainder = value % step;
        const int32_t past_step = remainder < 0 ? remainder + step : remainder;
        switch (event.key) {
        case InputKeyUp: change_by(step - past_step); return true;
        case InputKeyDown: change_by(past_step > 0 ? -past_step : -step); return true;
        case InputKeyBack: set_edited(false); return true;
        default: return false;
        }
    }

    /// False when that changes nothing.
    bool set_value(int64_t wanted) {
        const auto clamped = int32_t(std::clamp<int64_t>(wanted, min, max));
        if (std::exchange(value, clamped) == clamped) return false;
        update();
        return true;
    }

    void update() {
        lv_obj_set_state(left_arrow_, LV_STATE_DISABLED, value == min);
        lv_obj_set_state(right_arrow_, LV_STATE_DISABLED, value == max);
        if (choices.empty()) {
            lv_label_set_text_fmt(value_label_, "%" PRId32 "%s", value, suffix.c_str());
        } else {
            lv_label_set_text(value_label_, choices[value].c_str());
        }
        if (is_edited()) return scroll_text(value_label_);
        lv_label_set_long_mode(value_label_, LV_LABEL_LONG_MODE_DOTS);
    }

    int32_t min = 0;
    int32_t max = 0;
    int32_t step = 1;
    int32_t value = 0;
    std::string suffix;                ///< With the space before it.
    std::vector<std::string> choices;  ///< None for a number.

private:
    bool is_edited() const { return lv_obj_has_state(right_box(), LV_STATE_EDITED); }

    void set_edited(bool edited) {
        lv_obj_set_state(right_box(), LV_STATE_EDITED, edited);
        set_highlighted(is_active() && !edited);
        update();
    }

    void change_by(int32_t difference) {
        if (set_value(int64_t{value} + difference) && callback) callback(this);
    }

    lv_obj_t* left_arrow_ = add_label(kLeftArrowText);
    lv_obj_t* value_label_ = add_flexible_label(LV_TEXT_ALIGN_CENTER);
    lv_obj_t* right_arrow_ = add_label(kRightArrowText);
};

constinit const lv_obj_class_t smenu_item_editable_lvgl_class = widget_class<SMenuItemEditable>(
    {.base_class = &smenu_item_lvgl_class, .name = "widget-smenu-item-editable"});

SMenuItemEditable* smenu_item_editable_switch_alloc(Widget* parent) {
    static constexpr const char* kChoices[] = {"Off", "On"};
    return smenu_item_editable_selector_alloc(parent, kChoices, std::size(kChoices));
}

SMenuItemEditable* smenu_item_editable_spinbox_alloc(Widget* parent, const char* suffix,
                                                     int32_t min, int32_t max, int32_t step) {
    daxo_check(min <= max && step >= 1);
    auto* item = widget_create<SMenuItemEditable>(smenu_item_editable_lvgl_class, parent);
    item->value = item->min = min;
    item->max = max;
    item->step = step;
    if (suffix) item->suffix.append(" ").append(suffix);
    item->update();
    return item;
}

SMenuItemEditable* smenu_item_editable_selector_alloc(Widget* parent,
                                                      const char* const* choices_text,
                                                      int32_t choices_count) {
    daxo_check(choices_text && choices_count >= 1);
    auto* item = widget_create<SMenuItemEditable>(smenu_item_editable_lvgl_class, parent);
    item->max = choices_count - 1;
    for (int32_t i = 0; i < choices_count; ++i)
        item->choices.emplace_back(required(choices_text[i]));
    item->update();
    return item;
}

SMenuItem* smenu_item_editable_get_base(SMenuItemEditable* item) {
    return required(item);
}

void smenu_item_editable_set_primary_text(SMenuItemEditable* item, const char* text) {
    required(item)->set_title(text);
}

void smenu_item_editable_set_value(SMenuItemEditable* item, int32_t value) {
    required(item)->set_value(value);
}

int32_t smenu_item_editable_get_value(const SMenuItemEditable* item) {
    return required(item)->value;
}
