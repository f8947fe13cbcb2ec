/// Fades what lies beside a widget to black, the more the nearer it is. The caller gives the size.
#pragma once

#include "applications/services/gui/widget.h"

struct OverlapFader;

extern const lv_obj_class_t overlap_fader_lvgl_class;

enum OverlapFaderSide : uint8_t {
    OverlapFaderSideLeft,
    OverlapFaderSideRight,
    OverlapFaderSideTop,
    OverlapFaderSideBottom,
    OverlapFaderSidesCount,
};

OverlapFader* overlap_fader_alloc(Widget* parent);
void overlap_fader_free(OverlapFader* fader);
Widget* overlap_fader_get_base(OverlapFader* fader);

/// Places the fader now, and once more after the target's next layout pass.
void overlap_fader_align_to(OverlapFader* fader, Widget* target, OverlapFaderSide side);
