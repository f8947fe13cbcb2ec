/*
 * Defines the table of overlay presets that `VeskTransitionType` indexes. Two constant helpers
 * build the entries that use a mask file, and the one plain colour is written out in full. The
 * table is filled at compile time, so it is ready before any constructor runs.
 */
#include "applications/main/vesk/transitions.h"

namespace {

// Shared form of the mask entries. Unless told otherwise, the mask is added to the picture and has
// no further effect.
constexpr TransitionOverlayPreset masked(
    const char* path, uint32_t in_ms, uint32_t out_ms,
    TransitionOverlayBlendMode blend_mode = TransitionOverlayBlendModeAdd,
    TransitionOverlayEffect effect = TransitionOverlayEffectNone) {
    return {TransitionOverlayTypeMask, blend_mode, {in_ms, out_ms}, effect, {.file_path = path}};
}

/// The answer to a key: the picture sinks in, and a glow fades slowly.
constexpr TransitionOverlayPreset pressed(const char* path) {
    // In within 100 ms, then out over 1000 ms.
    return masked(path, 100, 1000, TransitionOverlayBlendModeAdd, TransitionOverlayEffectPress);
}

}  // namespace

// Entries are matched by position alone and must follow the order of `VeskTransitionType`. A value
// added to the enum without an entry here would shift the later ones or leave a zeroed preset at
// the end. The automatic transition is the one mask that multiplies instead of adding.
constinit const TransitionOverlayPreset vesk_transitions[VeskTransitionTypeMax] = {
    {
        .type = TransitionOverlayTypeColor,
        .blend_mode = TransitionOverlayBlendModeNormal,
        .timings = {200, 200},
        .effect = TransitionOverlayEffectNone,
        .mask = {.color = color_hex_to_rgb(0x000000)},
    },
    masked("/ext/apps_assets/vesk/animations/transition_oval_72x16.anim", 340, 340,
           TransitionOverlayBlendModeMultiply),
    masked("/ext/apps_assets/vesk/animations/transition_skip_72x16.anim", 250, 250),
    pressed("/ext/apps_assets/shared/animations/transition_select_72x16.anim"),
    pressed("/ext/apps_assets/vesk/animations/transition_select_red_72x16.anim"),
    pressed("/ext/apps_assets/vesk/animations/transition_select_green_72x16.anim"),
    masked("/ext/apps_assets/vesk/animations/transition_done_vesk_72x16.anim", 134, 500),
    masked("/ext/apps_assets/vesk/animations/transition_done_rest_72x16.anim", 134, 500),
    masked("/ext/apps_assets/vesk/animations/transition_flash_72x16.anim", 125, 125),
};
