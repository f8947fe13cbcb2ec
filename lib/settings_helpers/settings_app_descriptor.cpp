/*
 * Allocates, clears, fills and frees the descriptor through which a settings app describes itself
 * to the menu. The struct owns its five strings from alloc to free: reset and set change their
 * contents and leave the pointers as they are, so a filler must not replace them.
 */
#include "lib/settings_helpers/settings_app_descriptor.h"

#include "lib/daxo/daxo.h"

SettingsAppDescriptor* settings_app_descriptor_alloc() {
    return new SettingsAppDescriptor{daxo_string_alloc(), daxo_string_alloc(), daxo_string_alloc(),
                                     daxo_string_alloc(), daxo_string_alloc(), true};
}

void settings_app_descriptor_free(SettingsAppDescriptor* descriptor) {
    daxo_check(descriptor);
    // A string added to the struct must join this list, or it leaks, and the one in reset, or its
    // old text survives.
    for (DaxoString* text :
         {descriptor->front_title, descriptor->back_title, descriptor->menu_extra,
          descriptor->front_icon, descriptor->back_icon}) {
        daxo_string_free(text);
    }
    delete descriptor;
}

void settings_app_descriptor_reset(SettingsAppDescriptor* descriptor) {
    daxo_check(descriptor);
    for (DaxoString* text :
         {descriptor->front_title, descriptor->back_title, descriptor->menu_extra,
          descriptor->front_icon, descriptor->back_icon}) {
        daxo_string_reset(text);
    }
    descriptor->display_in_menu = true;
}

void settings_app_descriptor_set(SettingsAppDescriptor* descriptor, const char* title,
                                 const char* front_icon, const char* back_icon) {
    daxo_check(descriptor && title && front_icon && back_icon);
    daxo_string_set_str(descriptor->front_title, title);
    daxo_string_set_str(descriptor->back_title, title);
    daxo_string_set_str(descriptor->front_icon, front_icon);
    daxo_string_set_str(descriptor->back_icon, back_icon);
}
