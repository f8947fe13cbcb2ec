/// The pairing codes on the back display: a QR code, the mark and the manual code.
#pragma once

#include "applications/services/gui/widget.h"

struct MatterCodeView;

extern const lv_obj_class_t matter_code_view_lvgl_class;

/// Fills its parent. Under the UI lock, like the others.
MatterCodeView* matter_code_view_alloc(Widget* parent);
void matter_code_view_free(MatterCodeView* view);
/// The whole QR text is encoded.
void matter_code_view_set_codes(MatterCodeView* view, const char* qr_text, const char* manual_code);
