/// How the timer scene draws each kind of phase in the default theme.
#pragma once

#include "applications/main/vesk/widgets/timer_indicator.h"
#include "applications/main/vesk/widgets/timer_label.h"

// Each value is the index of its entry in `vesk_timer_indicator_presets`, so the two lists must
// keep the same order.
enum VeskTimerIndicatorType : uint8_t {
    VeskTimerIndicatorTypeWork,
    VeskTimerIndicatorTypeRest,
    VeskTimerIndicatorTypeWorkBig,  ///< The whole display, when there is no time to show.
    VeskTimerIndicatorTypeRestBig,  ///< An infinite run has no rest, so this draws nothing.
};

// In the order of `VeskTimerIndicatorType`. The two small looks combine a background, a progress
// animation with a mask and a foreground picture, while the big work look has a background alone.
// The empty last entry must stay, as it keeps index 3 inside the array.
inline constexpr TimerIndicatorPreset vesk_timer_indicator_presets[] = {
    {
        .background_config = {"/ext/apps_assets/vesk/animations/particles_vesk_41x16.anim"},
        .progress_config = {"/ext/apps_assets/vesk/animations/progress_vesk_41x16.anim",
                            "/ext/apps_assets/vesk/images/indicator_mask_41x16.image",
                            TimerIndicatorProgressDirectionHorizontal, -38, 0},
        .foreground_config = {"/ext/apps_assets/vesk/images/indicator_vesk_41x16.image"},
    },
    {
        .background_config = {"/ext/apps_assets/vesk/animations/particles_rest_41x16.anim"},
        .progress_config = {"/ext/apps_assets/vesk/animations/progress_rest_41x22.anim",
                            "/ext/apps_assets/vesk/images/indicator_mask_41x16.image",
                            TimerIndicatorProgressDirectionVertical, -6, 16},
        .foreground_config = {"/ext/apps_assets/vesk/images/indicator_rest_41x16.image"},
    },
    {.background_config = {"/ext/apps_assets/vesk/animations/indicator_vesk_72x16.anim"}},
    {},
};

// An index into `vesk_timer_indicator_transitions`: the value 0 picks the one entry there.
enum VeskTimerIndicatorTransitionType : uint8_t { VeskTimerIndicatorTransitionTypeInfToSimple };

inline constexpr TimerIndicatorTransition vesk_timer_indicator_transitions[] = {
    {"/ext/apps_assets/vesk/animations/indicator_vesk_transition_72x16.anim", 666},
};

// The index that `timer_view_draw_label` uses in `vesk_timer_label_presets`, so a new value needs
// an entry at the same place there.
enum VeskTimerLabelType : uint8_t { VeskTimerLabelTypeWork, VeskTimerLabelTypeRest };

// A bright colour and a darker one for each phase, reds for work and greens for rest.
inline constexpr TimerLabelPreset vesk_timer_label_presets[] = {
    {{color_hex_to_rgb(0xFF6077), color_hex_to_rgb(0x8B2939)}},
    {{color_hex_to_rgb(0x3EC287), color_hex_to_rgb(0x1D6344)}},
};
