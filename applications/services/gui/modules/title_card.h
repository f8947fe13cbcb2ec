/// An icon and a title side by side, in the middle of the back display.
#pragma once

#include "applications/services/gui/widget.h"

struct TitleCard;

extern const lv_obj_class_t title_card_lvgl_class;
extern const lv_obj_class_t title_card_container_lvgl_class;
extern const lv_obj_class_t title_card_label_lvgl_class;

TitleCard* title_card_alloc(Widget* parent);
void title_card_free(TitleCard* title_card);
Widget* title_card_get_base(TitleCard* title_card);

/// A file that cannot be loaded leaves the card without an icon.
void title_card_set_icon(TitleCard* title_card, const char* file_path);
void title_card_set_title(TitleCard* title_card, const char* title);
