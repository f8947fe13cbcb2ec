/// "PAUSED" over a frozen, blurred picture of the front display. Hidden at first.
#pragma once

#include "applications/services/gui/widget.h"

struct PauseOverlay;

extern const lv_obj_class_t pause_overlay_lvgl_class;

PauseOverlay* pause_overlay_alloc(Widget* parent);
void pause_overlay_free(PauseOverlay* overlay);
Widget* pause_overlay_get_base(PauseOverlay* overlay);

/// Showing takes the picture and starts every movement anew; hiding fades out.
void pause_overlay_show(PauseOverlay* overlay, bool show);
