/*
 * Turns short presses into moves between options, each shown as a transition section and then the
 * looping section of the new option. The index changes at once, and the player it derives from
 * catches up by playing out what is queued. Until a source is set `option_count` is 0, and Up and
 * Down move nothing.
 */
#include "applications/services/gui/modules/anim_menu.h"

#include <cinttypes>
#include <cstdio>

#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/input/input.h"

struct AnimMenu : AnimPlayer {
    bool on_input(const InputEvent& event) {
        if (event.type != InputTypeShort) return false;
        switch (event.key) {
        case InputKeyUp:
            // Up counts upwards and does not wrap: with 3 options, 2 + 1 < 3 fails, yet the key is
            // still consumed.
            if (current + 1 < option_count) move_to(current + 1);
            return true;
        case InputKeyDown:
            if (current > 0) move_to(current - 1);
            return true;
        case InputKeyOk:
        case InputKeyStart:
            if (callback) callback(current);
            return true;
        default: return false;
        }
    }

    void move_to(uint32_t index) {
        // Fits two indices of 10 digits: 11 + 10 + 4 + 10 characters and the terminator make 36.
        char name[36];
        snprintf(name, sizeof(name), "transition-%" PRIu32 "-to-%" PRIu32, current, index);
        current = index;
        if (!set_section(AnimFilePlayFlagNone, name)) return;
        // From 0 to 1, "item-1" waits for "transition-0-to-1" to finish, then loops. Without the
        // finish flag it would not wait.
        snprintf(name, sizeof(name), "item-%" PRIu32, index);
        set_section(AnimFilePlayFlagFinishCurrent | AnimFilePlayFlagLoop, name);
    }

    daxo::Callback<void(uint32_t)> callback;
    size_t option_count = 0;
    uint32_t current = 0;
};

constinit const lv_obj_class_t anim_menu_lvgl_class =
    widget_class<AnimMenu>({.base_class = &anim_player_lvgl_class, .name = "widget-anim-menu"});

AnimMenu* anim_menu_alloc(Widget* parent) {
    return widget_create<AnimMenu>(anim_menu_lvgl_class, parent);
}

void anim_menu_free(AnimMenu* menu) {
    widget_free(menu);
}

Widget* anim_menu_get_base(AnimMenu* menu) {
    return required(menu);
}

bool anim_menu_set_source(AnimMenu* menu, const char* path, size_t option_count) {
    daxo_check(menu && path && option_count > 0);
    if (!anim_player_set_source(menu, path)) return false;
    menu->option_count = option_count;
    return menu->set_section(AnimFilePlayFlagLoop, "item-0");
}

void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback, void* context) {
    required(menu)->callback = {callback, context};
}
