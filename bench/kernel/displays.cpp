/*
 * Measures the front display twice: the instructions for encoding one frame, and the simulated
 * time from a key press to lit LEDs. For the second, a layer's input callback recolours a
 * full-size cover, and the test watches the matrix until the new colour appears. The slowest of 40
 * presses is held to 40 ms.
 */
#include "applications/services/front_display/encoder.h"
#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"

namespace {

TEST(CountedFrontDisplay, EncodesAFrame) {
    static front_display::Encoder encoder;
    static front_display::Frame frame;
    static front_display::WireFrame wire;
    // Odd numbers leave no element zero.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = i | 1;
    encoder.set_brightness(100);
    bench::count_instructions("front display: encoding a frame", 200'000,
                              [] { encoder.encode(frame, wire); });
}

TEST(Displays, FollowAKey) {
    test::start_system();
    daxo_delay_ms(10'000);
    sim::Device& device = test::device();

    // Each press turns a cover over the whole matrix from red to green, or back.
    static Widget* cover;
    // Static, as are the encoder and the cover, so that lambdas without captures can reach them.
    static bool red = false;
    const auto on_key = [](const InputEvent* event, void*) {
        if (event->type != InputTypePress) return true;
        red = !red;
        widget_set_background_color(cover,
                                    red ? Color{.r = 255, .a = 255} : Color{.g = 255, .a = 255});
        return true;
    };
    const daxo::Record<Gui> gui{RECORD_GUI};
    {
        // Held only while the widgets are set up, and released before the first press.
        GuiLock lock{gui};
        cover = widget_alloc(gui_get_root(gui, GuiLayerIdSystem, GuiDisplayIdFront));
        widget_set_size(cover, kFrontDisplayWidth, kFrontDisplayHeight);
        gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdSystem), on_key, nullptr);
    }

    // At many phases of the GUI's tick.
    sim::Time longest{};
    for (uint32_t pause_ms = 100; pause_ms < 140; ++pause_ms) {
        // Read before the press flips it: while `red` is false the next colour is red, at index 0.
        const size_t colour = red ? 1 : 0;
        const sim::Time start = device.machine.clock.now();
        device.radio.input.turn(true);
        ASSERT_TRUE(test::wait_until([&] { return device.board.matrix.widths()[0][colour] > 0; }));
        longest = std::max(longest, device.machine.clock.now() - start);
        daxo_delay_ms(pause_ms);
    }
    bench::report("displays: from a key to the LEDs, at worst", longest / 1.0ms, "ms",
                  bench::at_most(40));
}

}  // namespace
