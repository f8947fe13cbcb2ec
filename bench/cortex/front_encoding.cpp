// The matrix's frame as its driver encodes it for the wire.
#include "applications/services/front_display/encoder.h"
#include "bench/cortex/count.h"

namespace {

front_display::Frame front_frame;
front_display::WireFrame wire;

}  // namespace

BENCH_CASE(FrontDisplayEncoding, 2048) {
    for (size_t i = 0; i < front_frame.size(); ++i) front_frame[i] = i | 1;
    front_display::Encoder led;
    led.set_brightness(100);
    bench::count("front display: encoding a frame", 200'000,
                 [&] { led.encode(front_frame, wire); });
}
