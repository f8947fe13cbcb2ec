#pragma once

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/anim_player.h"
#include "lib/daxo/record.h"

enum DesktopOverlayTransitionType : uint8_t {
    DesktopOverlayTransitionTypeUp,
    DesktopOverlayTransitionTypeDown,
    DesktopOverlayTransitionTypeNone,
};

/// Covers a change of app on the front display. It takes the UI lock itself, and is never freed.
class DesktopOverlay : daxo::Pinned {
public:
    DesktopOverlay();

    /// Fades to black, and stays so.
    void show();

    /// Uncovers the display: at once, or with a wipe in the direction in which the switch went.
    /// The wipe's mask is read for each wipe and given back when it is over.
    void hide(DesktopOverlayTransitionType transition);

    bool is_shown() const { return is_shown_; }

private:
    daxo::Record<Gui> gui_{RECORD_GUI};
    Widget* fade_out_;
    AnimPlayer* mask_;
    bool is_shown_ = false;
};
