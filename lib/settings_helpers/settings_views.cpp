/*
 * Builds the shared screens of settings apps by allocating a widget for the front window and one
 * for the back, straight into the shell's windows. Dialogs and lists report through the front:
 * their callbacks go to the Shell, which sends the chosen option or item to the scene as a custom
 * event. The back copies get no callback, so one choice is not sent twice.
 */
#include "lib/settings_helpers/settings_views.h"

#include <string_view>

#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/widget_class.h"
#include "lib/graphics/lvgl.h"

namespace settings {

namespace {

// The ending alone decides, and case counts: "x.ANIM" is a still image.
bool is_animation(const char* path) {
    return std::string_view{path}.ends_with(".anim");
}

StatusView* status_view(Widget* window, const Status& status) {
    StatusView* view = status_view_alloc(window);
    if (status.icon) status_view_set_icon(view, status.icon, is_animation(status.icon));
    status_view_set_primary_text(view, status.text);
    status_view_set_auxiliary_text(view, status.detail);
    return view;
}

}  // namespace

StatusViews show_status(Shell& shell, const Status& front, const Status& back) {
    return {status_view(shell.front(), front), status_view(shell.back_window(), back)};
}

StatusViews show_progress(Shell& shell, const char* text) {
    return show_status(shell, {kSpinnerFront, text}, {kSpinnerBack, text});
}

void show_confirmation(Shell& shell, const Confirmation& confirmation, uint32_t confirmed,
                       uint32_t cancelled) {
    // Stored before there is a dialog that could send them. The shell holds one pair, so a later
    // confirmation replaces it.
    shell.set_dialog_events(confirmed, cancelled);
    for (const GuiDisplayId display : kGuiDisplays) {
        Dialog* dialog = dialog_alloc(shell.window(display));
        const bool is_front = display == GuiDisplayIdFront;
        // The back window uses the front's text when it has none of its own: with text "Reset?"
        // and a null back_text, both show "Reset?".
        const char* text =
            is_front || !confirmation.back_text ? confirmation.text : confirmation.back_text;
        dialog_set_text(dialog, text);
        if (is_front && confirmation.front_icon) dialog_set_icon(dialog, confirmation.front_icon);
        dialog_set_text_sub(dialog, is_front || !confirmation.back_detail
                                        ? confirmation.detail
                                        : confirmation.back_detail);
        dialog_set_options(dialog, confirmation.action, "Cancel");
        dialog_select_option(dialog, confirmation.preselected);
        // On the OLED the focused option is dark on white, which the colours would hide.
        if (!is_front) continue;
        dialog_set_option_colors(dialog, confirmation.action_color, kWhite);
        // Reached for the front dialog alone, because the back one has left the loop body above.
        // The dialog is given the shell's bare address, so the shell must outlive it.
        dialog_set_callback(dialog, Shell::send_option, &shell);
    }
}

void show_list(Shell& shell, std::span<const ListItem> items, uint32_t selected) {
    for (const GuiDisplayId display : kGuiDisplays) {
        Submenu* submenu = submenu_alloc(shell.window(display));
        const auto callback = display == GuiDisplayIdFront ? Shell::send_index : nullptr;
        for (const ListItem& item : items) {
            submenu_add_item(submenu, item.text, nullptr, item.event, callback, &shell);
        }
        // Matched against the events passed as indexes above, not against positions: for items
        // with events 5 and 9, a selected of 9 focuses the second.
        submenu_set_selected_item_index(submenu, selected);
        widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
    }
}

void set_radius(Widget* widget, int32_t radius) {
    lv_obj_set_style_radius(required(widget), radius, LV_PART_MAIN);
}

void set_image_color(Widget* widget, Color color) {
    // The image view draws through a child, and the colour is not inherited.
    lv_obj_t* image = required(widget);
    if (lv_obj_get_child_count(image) > 0) image = lv_obj_get_child(image, 0);
    lv_obj_set_style_image_recolor(image, to_lv_color(color), LV_PART_MAIN);
    // The recolour is transparent by default, so setting the colour alone would change nothing.
    lv_obj_set_style_image_recolor_opa(image, LV_OPA_COVER, LV_PART_MAIN);
}

void show_text_page(Shell& shell, const char* text) {
    for (const GuiDisplayId display : kGuiDisplays) {
        Label* label = label_alloc(shell.window(display));
        Widget* base = label_get_base(label);
        widget_set_width(base, lv_pct(100));
        label_set_inline_text_color_formatting(label, true);
        if (display == GuiDisplayIdFront) {
            widget_set_padding(base, 0, 2, 0, 0);
            label_set_font(label, "/ext/apps_assets/shared/fonts/vesk_regular_5.font");
            label_set_line_spacing(label, -2);
        } else {
            widget_set_padding(base, 2, 4, 0, 0);
            label_set_font(label, "/ext/apps_assets/shared/fonts/vesk_regular_7.font");
        }
        label_set_text(label, text);
        // The scrollbar is set on the window, which outlives the label, so leave_text_page has to
        // turn it off again.
        widget_set_scrollbar_enabled(shell.window(display), true);
    }
}

void leave_text_page(Shell& shell) {
    // Held to the end of the function, over both the clearing and the scrollbars.
    const auto lock = shell.lock();
    shell.clear_windows();
    for (const GuiDisplayId display : kGuiDisplays) {
        widget_set_scrollbar_enabled(shell.window(display), false);
    }
}

}  // namespace settings
