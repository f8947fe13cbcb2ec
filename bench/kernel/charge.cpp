// What the simulated device charges for work that the chip's benches count too, with the same
// inputs; bench/run.py sets each beside the chip's figure.
#include "applications/services/intercom/frame.h"
#include "bench/card_names_input.h"
#include "bench/kernel/figures.h"
#include "bench/sha256_input.h"
#include "ports/host/machine.h"

namespace {

void charge(const char* name, const std::function<void()>& work) {
    const uint64_t before = machine_work_cycles();
    work();
    bench::report_charge(name, machine_work_cycles() - before);
}

TEST(Charge, Sha256) {
    charge("SHA-256 of 1 MiB", [] { bench::hash_a_mib(); });
}

TEST(Charge, CardNames) {
    uint32_t sum = 0;
    charge("card: upper-casing the names of a timer's save 32 times",
           [&] { sum = bench::upper_case_card_names(); });
    EXPECT_NE(sum, 0u);
}

TEST(Charge, LinkFrame) {
    static uint8_t data[kIntercomFrameDataSize];
    for (size_t i = 0; i < sizeof(data); ++i) data[i] = uint8_t(i * 7);
    static IntercomFrame frame;
    bool valid = false;
    charge("link: framing and checking a frame of 1024 bytes", [&] {
        intercom_build_frame(&frame, IntercomChannelIdWifiData, data, sizeof(data));
        valid = intercom_frame_is_valid(&frame);
    });
    EXPECT_TRUE(valid);
}

}  // namespace
