/// The inside of a settings row, for the kinds of row that derive from it.
#pragma once

#include "applications/services/gui/modules/smenu/smenu_item.h"
#include "applications/services/gui/widget_class.h"

/// A cursor, a title that takes the free width, and a box at the right for the derived row to fill.
struct SMenuItem : Widget {
    SMenuItem();

    void style_front();
    void style_back();
    using Events = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_DEFOCUSED, LV_EVENT_LAYOUT_CHANGED,
                                   LV_EVENT_DRAW_POST>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t* event);

    void set_title(const char* text);
    void set_cursor_state(SMenuItemCursorState state);

    SMenuItemCallback callback = nullptr;

protected:
    /// Adds a label to the right box. The one flexible label is shortened to fit.
    lv_obj_t* add_label(const char* static_text);
    lv_obj_t* add_flexible_label(lv_text_align_t align);

    /// The look of the focused row, which an edit hands over to the value.
    void set_highlighted(bool highlighted);

    bool is_active() const { return is_active_; }
    lv_obj_t* right_box() const { return right_box_; }

private:
    void set_active(bool active);
    void limit_flexible_label();

    lv_obj_t* cursor_;
    lv_obj_t* left_box_;
    lv_obj_t* title_;
    lv_obj_t* right_box_;
    lv_obj_t* flexible_label_ = nullptr;
    lv_label_long_mode_t resting_mode_ = LV_LABEL_LONG_MODE_CLIP;
    bool has_fader_ = false;
    bool is_active_ = false;
};
