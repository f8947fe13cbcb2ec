/// A QR code; on the back display, on a white card.
#pragma once

#include "applications/services/gui/widget.h"

struct QRCode;

extern const lv_obj_class_t qr_code_card_lvgl_class;
extern const lv_obj_class_t qr_code_qr_lvgl_class;

QRCode* qr_code_alloc(Widget* parent);
void qr_code_free(QRCode* qr_code);
Widget* qr_code_get_base(QRCode* qr_code);

/// The symbol's side in pixels, without the card. Set it before the data.
void qr_code_set_size(QRCode* qr_code, int32_t size);

/// A text that fits no symbol of that size stops the system.
void qr_code_set_data(QRCode* qr_code, const char* data);
