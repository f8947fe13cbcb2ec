/// A frozen picture of the whole display.
#pragma once

#include "applications/services/gui/widget.h"

struct SnapImage;

extern const lv_obj_class_t snap_image_lvgl_class;

enum SnapImageEffect : uint8_t {
    SnapImageEffectBlur,  ///< One pass for each full 127 of strength.
    SnapImageEffectDim,
    SnapImageEffectMax,
};

SnapImage* snap_image_alloc(Widget* parent);
void snap_image_free(SnapImage* snap);
Widget* snap_image_get_base(SnapImage* snap);

/// Holds from the next capture; 0 is off. Effects are for the front display only.
void snap_image_set_effect(SnapImage* snap, SnapImageEffect effect, uint8_t strength);

/// Takes the frame that the display showed last.
void snap_image_capture_display(SnapImage* snap);
