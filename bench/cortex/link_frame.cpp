// What the link pays for each full frame that it sends and each that it takes in.
#include "applications/services/intercom/frame.h"
#include "bench/cortex/count.h"

BENCH_CASE(LinkFrame, 2048) {
    static uint8_t data[kIntercomFrameDataSize];
    for (size_t i = 0; i < sizeof(data); ++i) data[i] = uint8_t(i * 7);
    static IntercomFrame frame;
    bool valid = false;
    bench::count("link: framing and checking a frame of 1024 bytes", 30'000, [&] {
        intercom_build_frame(&frame, IntercomChannelIdWifiData, data, sizeof(data));
        valid = intercom_frame_is_valid(&frame);
    });
    if (!valid) bench::fail("the link frame did not check");
}
