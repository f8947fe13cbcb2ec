/// Covers a change of screen with a fade or an animated mask: show, change what is beneath, start.
#pragma once

#include "applications/services/gui/widget.h"

struct TransitionOverlay;

extern const lv_obj_class_t transition_overlay_lvgl_class;

enum TransitionOverlayType : uint8_t {
    TransitionOverlayTypeColor,
    TransitionOverlayTypeMask,
    TransitionOverlayTypeMax,
};

enum TransitionOverlayBlendMode : uint8_t {
    TransitionOverlayBlendModeNormal,  ///< Not for a mask.
    TransitionOverlayBlendModeMultiply,
    TransitionOverlayBlendModeAdd,
    TransitionOverlayBlendModeMax,
};

enum TransitionOverlayEffect : uint8_t {
    TransitionOverlayEffectNone,
    TransitionOverlayEffectPress,  ///< The picture sinks by three pixels and comes back.
    TransitionOverlayEffectMax,
};

struct TransitionOverlayPreset {
    TransitionOverlayType type;
    TransitionOverlayBlendMode blend_mode;
    struct {
        uint32_t in_ms;   ///< Until the old screen gives way to the new.
        uint32_t out_ms;  ///< From then until the overlay is gone.
    } timings;
    TransitionOverlayEffect effect;
    union {
        Color color;
        const char* file_path;
    } mask;
};

TransitionOverlay* transition_overlay_alloc(Widget* parent);
void transition_overlay_free(TransitionOverlay* overlay);
Widget* transition_overlay_get_base(TransitionOverlay* overlay);

/// Copies the preset and loads its mask.
void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset* preset);

/// A widget at (0, 0) that sinks with the press effect, or null. It must outlive its use here.
void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget);

/// Ends a running transition and covers the screen with its last frame.
void transition_overlay_show(TransitionOverlay* overlay);

/// Plays the preset and then hides the overlay. Does nothing unless it is shown.
void transition_overlay_start(TransitionOverlay* overlay);
