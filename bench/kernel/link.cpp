/*
 * Measures how much of the serial link's capacity is used when both ends send at once. The device
 * and the simulated peer each send the same 1000 frames' worth of data, and a meter at each
 * receiving end adds up bytes and notes the last arrival.
 */
#include "applications/services/intercom/intercom.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"

namespace {

constexpr size_t kFrames = 1000;
constexpr size_t kBytes = kFrames * kIntercomFrameDataSize;

/// Frames of 1024 bytes, ten bits each, back to back.
constexpr sim::Time kWireTime = sim::duration_of(kFrames * 1024 * 10, 11'250'000);

TEST(Link, CarriesBothDirectionsAtOnce) {
    test::start_system();
    daxo_delay_ms(2000);
    sim::DebugChannel& peer = test::device().radio.debug;

    struct Meter {
        void count(size_t size) {
            bytes += size;
            last = test::device().machine.clock.now();
        }
        size_t bytes = 0;
        sim::Time last;
    };
    // `sent` counts at the peer what the device sends, `received` what reaches the device.
    static Meter sent, received;
    peer.received.listen([](sim::RecordView record) { sent.count(record.size()); });
    IntercomChannel* channel = intercom_channel_open(
        daxo::Record<Intercom>{RECORD_INTERCOM}, IntercomChannelIdDebug,
        [](const void*, size_t size, void*) { received.count(size); }, nullptr);
    ASSERT_TRUE(test::wait_until([&] { return peer.is_open(); }));

    const sim::Record data(kBytes, 0x5A);
    const sim::Time start = test::device().machine.clock.now();
    // The peer goes first because intercom_tx may block, which would keep the directions from
    // overlapping.
    peer.send(data);
    intercom_tx(channel, data.data(), data.size(), DaxoWaitForever);
    ASSERT_TRUE(test::wait_until([] { return sent.bytes == kBytes && received.bytes == kBytes; }));

    // The wire needs about 0.91 s, so a last arrival after 1 s gives 91%.
    const auto share = [&](const Meter& meter) { return 100.0 * kWireTime / (meter.last - start); };
    bench::report("link: sending, of the wire's limit", share(sent), "%", bench::at_least(90));
    bench::report("link: receiving, of the wire's limit", share(received), "%",
                  bench::at_least(90));
}

}  // namespace
