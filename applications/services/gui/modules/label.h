/// Text. A label is as large as its text; given a size, it wraps, cuts or scrolls it.
#pragma once

#include "applications/services/gui/widget.h"

struct Label;

extern const lv_obj_class_t label_lvgl_class;

enum LabelLongContentMode : uint8_t {
    LabelLongContentModeWrap,
    LabelLongContentModeDots,
    LabelLongContentModeScroll,  ///< To and fro.
    LabelLongContentModeScrollCircular,
    LabelLongContentModeClip,
    LabelLongContentModeCount,
};

Label* label_alloc(Widget* parent);
void label_free(Label* label);
Widget* label_get_base(Label* label);

/// Copies the text.
void label_set_text(Label* label, const char* text);
[[gnu::format(printf, 2, 3)]] void label_set_text_fmt(Label* label, const char* fmt, ...);

void label_set_text_color(Label* label, Color color);
void label_set_font(Label* label, const char* font_path);
void label_set_line_spacing(Label* label, int32_t spacing);

/// Whether "#RRGGBB word#" in the text colours the word.
void label_set_inline_text_color_formatting(Label* label, bool enable);

void label_set_long_content_mode(Label* label, LabelLongContentMode mode);

/// Both hold from the next change of mode, text, size or speed.
void label_set_long_content_anim_start_delay(Label* label, uint32_t delay_ms);
void label_set_long_content_anim_repeat_delay(Label* label, uint32_t delay_ms);

/// In pixels a minute, and not 0. Set it after the text and the font.
void label_set_long_content_anim_speed(Label* label, uint32_t speed);
