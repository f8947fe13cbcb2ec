/// The GUI's two displays as its service makes them, for the benches of the device's own screens:
/// the same display class with the themes that the device sets, the layers' roots, keys handed to
/// the layers as the GUI hands them on, and the library's timers run on the GUI's tick. Each whole
/// frame is taken as the drivers take it: encoded for the matrix, packed for the OLED.
///
/// The status bar stands on the back's System layer from the start, made by the status bar's own
/// code with what a new device on USB shows: Bluetooth off (hidden), Wi-Fi not connected, the
/// sound at 100 %, USB plugged in, the battery charging at 65 %. What the benches leave out: the
/// drivers' transfers, which the DMA does.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "applications/services/back_display/pack.h"
#include "applications/services/front_display/staged_frame.h"
#include "applications/services/gui/display.h"
#include "applications/services/gui/layer.h"
#include "applications/services/input/input.h"
#include "applications/services/status_bar/bar.h"

namespace bench {

/// The GUI service's thread and its stack, which the screens' benches run with.
inline constexpr char kGuiThread[] = "Gui";
inline constexpr uint32_t kGuiStack = 8192;

class GuiDisplays : daxo::Pinned {
public:
    GuiDisplays();

    Widget* root(GuiDisplayId id, GuiLayerId layer = GuiLayerIdMain) {
        return widget_cast<Widget>(layers_[layer].roots[id]);
    }

    /// One refresh period of the GUI: the clock moves on, the library's timers run, and each
    /// display with something new is rendered and sent.
    void frame();

    /// A short press of `key`, offered to the layers' widgets and listeners, then the frame that
    /// shows it.
    void press(InputKey key);

    /// Frames until no display has anything left to draw, at most `at_most` of them.
    void settle(int at_most = 64);

    /// The display's last frame, row by row, as the GUI's display holds it.
    std::span<const uint8_t> shown(GuiDisplayId id) const {
        return {displays_[id]->frame(), gui_display_get_parameters(id)->buffer_size};
    }

    /// Whether the display has sent a frame since this was last asked.
    bool sent(GuiDisplayId id) { return std::exchange(sent_[id], false); }

private:
    void send_front(const uint8_t* frame);
    void send_back(const uint8_t* frame);

    front_display::Encoder encoder_;
    std::array<bool, GuiDisplayIdMax> sent_{};
    std::optional<GuiDisplay> displays_[GuiDisplayIdMax];
    GuiLayer layers_[GuiLayerIdMax];
    StatusBarIcons status_bar_;
};

}  // namespace bench
