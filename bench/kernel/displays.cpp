#include "applications/services/front_display/encoder.h"
#include "applications/services/input/input.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"

namespace {

TEST(CountedFrontDisplay, EncodesAFrame) {
    static front_display::Encoder encoder;
    static front_display::Frame frame;
    static front_display::WireFrame wire;
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = i | 1;
    encoder.set_brightness(100);
    bench::count_instructions("front display: encoding a frame", 200'000,
                              [] { encoder.encode(frame, wire); });
}

}  // namespace
