/// Breadcrumbs in capitals. The oldest give way to dots when there is no room for all.
#pragma once

#include <cstddef>

#include "applications/services/gui/widget.h"

struct NavBar;

extern const lv_obj_class_t nav_bar_lvgl_class;

NavBar* nav_bar_alloc(Widget* parent);
void nav_bar_free(NavBar* bar);
Widget* nav_bar_get_base(NavBar* bar);

/// Null for none. The text shows only while there are no locations.
void nav_bar_set_header_image(NavBar* bar, const char* path);
void nav_bar_set_header_text(NavBar* bar, const char* text);

void nav_bar_push_location(NavBar* bar, const char* name);

/// Popping more than were pushed stops the system.
void nav_bar_pop_location(NavBar* bar);
void nav_bar_pop_locations(NavBar* bar, size_t count);
void nav_bar_reset_location(NavBar* bar);
