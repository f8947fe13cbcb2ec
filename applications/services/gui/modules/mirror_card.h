/// A white card for the back display: the mirror of the front between a header and a footer.
#pragma once

#include "applications/services/gui/widget.h"

struct MirrorCard;

extern const lv_obj_class_t mirror_card_lvgl_class;

MirrorCard* mirror_card_alloc(Widget* parent);
void mirror_card_free(MirrorCard* card);
Widget* mirror_card_get_base(MirrorCard* card);

/// A header or footer that is not shown keeps its room.
void mirror_card_set_show_header(MirrorCard* card, bool show);
void mirror_card_set_show_footer(MirrorCard* card, bool show);

void mirror_card_set_header_text(MirrorCard* card, const char* text);
void mirror_card_set_footer_primary_text(MirrorCard* card, const char* text);
void mirror_card_set_footer_secondary_text(MirrorCard* card, const char* text);
