/// An animated icon and a title for the front display, which a wave of light can pass over.
#pragma once

#include "applications/services/gui/widget.h"

struct AnimTitleCard;

extern const lv_obj_class_t anim_title_card_lvgl_class;
extern const lv_obj_class_t anim_title_card_label_lvgl_class;

AnimTitleCard* anim_title_card_alloc(Widget* parent);
void anim_title_card_free(AnimTitleCard* card);
Widget* anim_title_card_get_base(AnimTitleCard* card);

/// The icon waits for `anim_title_card_run_icon_anim`.
void anim_title_card_set_icon(AnimTitleCard* card, const char* path);
void anim_title_card_set_title(AnimTitleCard* card, const char* title);

/// Each plays once.
void anim_title_card_run_background_anim(AnimTitleCard* card);
void anim_title_card_run_icon_anim(AnimTitleCard* card, const char* section);
