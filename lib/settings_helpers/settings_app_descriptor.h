/// What a settings app tells the settings menu about itself.
///
/// The menu owns the descriptor and asks each app in turn by calling its entry with it: the app
/// fills it on the menu's thread, while the menu holds the UI lock, and returns at once. A filler
/// may open records and read states, but takes no UI lock and waits for no answer of its service.
#pragma once

#include "lib/daxo/core/string.h"

struct SettingsAppDescriptor {
    DaxoString* front_title;
    DaxoString* back_title;
    DaxoString* menu_extra;  ///< Shown at the right of the item on both menus; empty: none.
    DaxoString* front_icon;  ///< A path; one that ends in ".anim" plays while its item is focused.
    DaxoString* back_icon;
    bool display_in_menu;
};

/// Five empty strings, listed.
SettingsAppDescriptor* settings_app_descriptor_alloc();
void settings_app_descriptor_free(SettingsAppDescriptor* descriptor);
/// Empty strings again, listed again.
void settings_app_descriptor_reset(SettingsAppDescriptor* descriptor);

/// Both titles and both icons; the extra text is left as it is.
void settings_app_descriptor_set(SettingsAppDescriptor* descriptor, const char* title,
                                 const char* front_icon, const char* back_icon);
