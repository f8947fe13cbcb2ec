/*
 * Renders the GUI's screens into memory: each frame moves the graphics clock and runs the
 * library's timers, and a display that has drawn hands its pixels to send_front or send_back.
 * Those convert the frame into buffers that every instance shares and raise the display's flag,
 * which settle() reads to learn that drawing has stopped.
 */
#include "bench/cortex/gui_displays.h"

#include <algorithm>

#include "bench/cortex/screen.h"

namespace bench {

namespace {

front_display::StagedFrame front_frame;
front_display::WireFrame wire;
back_display::PackedFrame packed;

}  // namespace

GuiDisplays::GuiDisplays() {
    start_graphics();
    // The service's brightness at its start, which changes only what the encoder multiplies by.
    encoder_.set_brightness(100);
    // The staged frame is static and keeps its state from one GuiDisplays to the next, so this
    // comes before a display can feed it.
    front_frame.forget_wire();
    displays_[GuiDisplayIdFront].emplace(GuiDisplayIdFront,
                                         daxo::bind<&GuiDisplays::send_front>(this));
    displays_[GuiDisplayIdBack].emplace(GuiDisplayIdBack,
                                        daxo::bind<&GuiDisplays::send_back>(this));
    for (size_t layer = 0; layer < GuiLayerIdMax; ++layer) {
        for (const GuiDisplayId id : kGuiDisplays) {
            layers_[layer].roots[id] = displays_[id]->make_root(GuiLayerId(layer));
        }
    }
    status_bar_ = status_bar_icons_alloc(
        root(GuiDisplayIdBack, GuiLayerIdSystem),
        {.volume = 1, .is_usb_connected = true, .is_charging = true, .charge = 65});
    wifi_status_indicator_set_state(status_bar_.wifi, WifiStatusIndicatorStateDisconnected);
}

void GuiDisplays::frame() {
    advance_graphics_clock(LV_DEF_REFR_PERIOD);
    lv_timer_periodic_handler();
}

void GuiDisplays::press(InputKey key) {
    constexpr uint32_t kFirstPress = 1;
    for (const InputType type : {InputTypePress, InputTypeShort, InputTypeRelease}) {
        const InputEvent event{
            .key = key, .type = type, .sequence_source = 0, .sequence_number = kFirstPress};
        // A layer that takes the event ends its round; each of the three events starts again at
        // layer 0.
        for (GuiLayer& layer : layers_) {
            if (layer.offer(event)) break;
        }
    }
    frame();
}

void GuiDisplays::settle(int at_most) {
    for (int i = 0; i < at_most; ++i) {
        frame();
        // A sent front skips the back's test, so the back's flag stays up: if both send in frame
        // 1, frame 2 still sees the back's and frame 3 returns.
        if (!sent(GuiDisplayIdFront) && !sent(GuiDisplayIdBack)) return;
    }
}

void GuiDisplays::send_front(const uint8_t* frame) {
    front_frame.take(frame);
    front_frame.encode(encoder_, wire);
    sent_[GuiDisplayIdFront] = true;
}

void GuiDisplays::send_back(const uint8_t* frame) {
    back_display::pack(frame, packed);
    sent_[GuiDisplayIdBack] = true;
}

}  // namespace bench
