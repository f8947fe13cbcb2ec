/*
 * Shows the background of one theme at a time, as a still image or as an animation, between two
 * shaded arrows. Keys and setters both lead to one method, which stores the index, asks the model
 * for the theme and switches between two stacked child widgets. Choosing a theme only reports the
 * current index through the callback; the picker itself applies nothing.
 */
#include "applications/main/vesk/widgets/theme_picker.h"

#include "applications/main/vesk/themes/theme_picker_model.h"
#include "applications/main/vesk/widgets/drawing.h"
#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/themes/themes.h"
#include "applications/services/input/input.h"

namespace {

/// An arrow at one edge, towards which the picture darkens.
void add_edge(lv_obj_t* picker, lv_align_t corner, lv_align_t side, const char* arrow_text,
              const Gradient& shade) {
    lv_obj_t* edge = lv_obj_create(picker);
    lv_obj_remove_flag(edge, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_set_size(edge, 10, 16);
    lv_obj_set_align(edge, corner);
    make_shade(edge, shade);

    lv_obj_t* arrow = widget_create(theme_picker_arrow_lvgl_class, edge);
    lv_label_set_text(arrow, arrow_text);
    lv_obj_set_style_text_color(arrow, lv_color_white(), LV_PART_MAIN);
    lv_obj_set_style_pad_hor(arrow, 1, LV_PART_MAIN);
    lv_obj_set_align(arrow, side);
}

}  // namespace

struct ThemePicker : Widget {
    ThemePicker() {
        // The image and the player are created by the member initialisers, before this body runs,
        // so the edges lie on top of them. The two gradients mirror each other to put the black
        // end at the outer side.
        add_edge(this, LV_ALIGN_TOP_LEFT, LV_ALIGN_LEFT_MID, "<", hex_gradient(0x000000, 0xFFFFFF));
        add_edge(this, LV_ALIGN_TOP_RIGHT, LV_ALIGN_RIGHT_MID, ">",
                 hex_gradient(0xFFFFFF, 0x000000));
    }

    bool on_input(const InputEvent& event) {
        // Without a model there is nothing to step through, and the keys stay unconsumed.
        if (event.type != InputTypeShort || !model) return false;
        const uint32_t count = theme_picker_model_get_item_count(model);
        switch (event.key) {
        // Wraps at both ends. With 5 themes, Up goes from 4 to 0, and Down from 0 gives (0 + 5 -
        // 1) % 5 = 4; adding the count first keeps the unsigned value from going below zero. The
        // model must hold at least one theme, as the count is the divisor.
        case InputKeyUp: show((current + 1) % count); return true;
        case InputKeyDown: show((current + count - 1) % count); return true;
        case InputKeyOk:
        case InputKeyBack:
        case InputKeyStart:
            // These keys are consumed even when no callback is set.
            if (callback) callback(current);
            return true;
        default: return false;
        }
    }

    void show(uint32_t index) {
        // Stored without a range check, so the caller must pass an index that the model holds.
        current = index;
        VeskThemeInfo info;
        vesk_theme_get_info(theme_picker_model_get_item(model, index), &info);

        const bool is_image = info.bg_type == VeskThemeFileTypeImage;
        widget_set_visible(image_get_base(image_), is_image);
        widget_set_visible(player_, !is_image);
        if (is_image) {
            image_set_source(image_, info.bg_path);
            // The player is only hidden and keeps its file, so it is paused while an image covers
            // for it.
            player_->pause();
        } else {
            anim_player_set_source(player_, info.bg_path);
            player_->start();  // The file may be the one that was paused behind an image.
            player_->step();
        }
    }

    const ThemePickerModel* model = nullptr;
    uint32_t current = 0;
    daxo::Callback<void(uint32_t)> callback;

private:
    Image* image_ = image_alloc(this);
    AnimPlayer* player_ = anim_player_alloc(this);
};

constinit const lv_obj_class_t theme_picker_lvgl_class = widget_class<ThemePicker>({
    .name = "widget-theme-picker",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

ThemePicker* theme_picker_alloc(Widget* parent) {
    return widget_create<ThemePicker>(theme_picker_lvgl_class, parent);
}

void theme_picker_free(ThemePicker* picker) {
    widget_free(picker);
}

Widget* theme_picker_get_base(ThemePicker* picker) {
    return required(picker);
}

void theme_picker_set_model(ThemePicker* picker, const ThemePickerModel* model) {
    required(picker)->model = required(model);
    // Shows the theme at the index kept so far, so a model that replaces another must reach that
    // far too.
    picker->show(picker->current);
}

void theme_picker_set_callback(ThemePicker* picker, ThemePickerCallback callback, void* context) {
    required(picker)->callback = {callback, context};
}

void theme_picker_set_current_item(ThemePicker* picker, uint32_t index) {
    // Changes the picture only; the callback is left to the keys.
    required(picker)->show(index);
}
