/// What the lists share: a column of rows, of which one has the focus and is kept in view.
#pragma once

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"

extern const lv_obj_class_t menu_base_lvgl_class;

/// The pauses of a row's text that scrolls.
inline const lv_anim_t* row_text_scrolling() {
    return text_scroll_waits<1000, 2500>();
}

struct MenuBase : Widget {
    MenuBase();

    using Events =
        gfx::EventCodes<LV_EVENT_SCROLL_BEGIN, LV_EVENT_LAYOUT_CHANGED, LV_EVENT_SIZE_CHANGED>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t* event);
    bool draw_thumb(lv_layer_t* layer, const lv_area_t& track);

    /// The first row gets the focus at once.
    void add_row(lv_obj_t* row);

    uint32_t row_count() const { return lv_group_get_obj_count(group_); }

    /// A position without a row stops the system.
    template <typename Row = lv_obj_t>
    Row* row_at(size_t position) const {
        daxo_check(position < row_count());
        return widget_cast<Row>(lv_group_get_obj_by_index(group_, position));
    }

    /// Null in a list without rows.
    template <typename Row = lv_obj_t>
    Row* focused_row() const {
        return widget_cast<Row>(lv_group_get_focused(group_));
    }

    /// The row count when no row has the focus.
    uint32_t focused_position() const;

    /// Whether the focused row stays in one place, as it does on the front.
    bool snaps() const { return lv_obj_get_scroll_snap_y(this) != LV_SCROLL_SNAP_NONE; }

    /// True for the keys that move the focus, also at either end.
    bool move_focus(const InputEvent& event);

private:
    daxo::Owned<lv_group_t, lv_group_delete> group_{lv_group_create()};
};

inline bool is_confirmation(const InputEvent& event) {
    return event.type == InputTypeShort && (event.key == InputKeyOk || event.key == InputKeyStart);
}
