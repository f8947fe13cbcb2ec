/// The ways in which the front display goes from one scene to the next.
#pragma once

#include "applications/services/gui/modules/transition_overlay.h"

enum VeskTransitionType : uint8_t {
    VeskTransitionTypeDefault,
    VeskTransitionTypeAutomatic,
    VeskTransitionTypeSkip,
    VeskTransitionTypeSelect,
    VeskTransitionTypeWork,
    VeskTransitionTypeRest,
    VeskTransitionTypeWorkDone,
    VeskTransitionTypeRestDone,
    VeskTransitionTypeEnding,
    VeskTransitionTypeMax,
};

extern const TransitionOverlayPreset vesk_transitions[VeskTransitionTypeMax];
