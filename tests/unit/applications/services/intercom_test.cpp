/*
 * Runs the intercom thread against a simulated radio processor and checks the reset, the
 * handshake, the framing and the handling of faults. Listeners on the pins, the serial port and
 * the model record what goes out, while receive() gathers what comes in on the debug channel.
 * start() has to come before open(), because open() uses the record that start() obtains.
 */
#include "applications/services/intercom/intercom.h"

#include <gmock/gmock.h>

#include <numeric>

#include "lib/version/version.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"

// The declaration stands outside the unnamed namespace: inside it, the name would mean another
// function with internal linkage, and the service's own would not be found.
int32_t intercom_srv(void*);

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Values wrap at 256, so byte 256 is 0 again and the last of 1019 bytes is 0xFA (1018 - 3 * 256 =
// 250).
sim::Record counting(size_t size) {
    sim::Record bytes(size);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

class Link : public testing::Test {
protected:
    void start() {
        daxo_thread_start(daxo_thread_alloc_service("IntercomSrv", 2048, intercom_srv, nullptr));
        intercom_ = static_cast<Intercom*>(daxo_record_open(RECORD_INTERCOM));
    }

    IntercomChannel* open() {
        return intercom_channel_open(intercom_, IntercomChannelIdDebug, daxo::thunk<&Link::receive>,
                                     this);
    }

    void receive(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        received_.emplace_back(bytes, bytes + size);
        // The pause comes after the bytes are copied and holds up the caller, which is how a test
        // makes a slow receiver.
        if (callback_time_ms_) daxo_delay_ms(callback_time_ms_);
    }

    IntercomStatus status() {
        return daxo::read_state<IntercomStatus>(intercom_get_state(intercom_));
    }

    sim::Time now() const { return test::device().machine.clock.now(); }

    sim::Radio& radio_ = test::device().radio;
    Intercom* intercom_ = nullptr;
    std::vector<sim::Record> received_;
    uint32_t callback_time_ms_ = 0;
};

TEST_F(Link, ResetsThenShakesHandsThenBeatsEveryFiveSeconds) {
    std::vector<sim::Time> edges, beats;
    sim::Record wire;
    // The listeners exist before start(), or the first edge of the reset pulse could go unseen.
    const sim::Listening reset = test::device().chip.gpio.pin(GPIOA, 4).changed.listen_scoped(
        [&](bool) { edges.push_back(now()); });
    const sim::Listening sent =
        test::device().chip.usart1.transmitted.listen_scoped([&](sim::RecordView bytes) {
            // Both edges of the reset pulse must have passed before a byte is sent.
            EXPECT_EQ(edges.size(), 2u);
            wire.insert(wire.end(), bytes.begin(), bytes.end());
        });
    const sim::Listening frames =
        radio_.link.frame_received.listen_scoped([&](auto&) { beats.push_back(now()); });
    start();
    daxo_delay_ms(16'000);

    EXPECT_NEAR((edges.at(1) - edges.at(0)) / 1.0ms, 20.5, 1);
    EXPECT_EQ(radio_.processor.mode(), sim::Coprocessor::Mode::Application);
    EXPECT_EQ(status(), IntercomStatusOk);
    // Eight handshake bytes, then one frame of 1024 bytes at about 0, 5, 10 and 15 seconds; the 16
    // seconds end before a fifth.
    ASSERT_EQ(wire.size(), 8 + 4 * 1024u);
    EXPECT_EQ(std::string(wire.begin(), wire.begin() + 8), version_get_githash(nullptr));
    for (size_t beat = 0; beat < 4; ++beat) {
        const uint8_t* frame = &wire[8 + beat * 1024];
        // Channel 11, then the size 2 with its low byte first, then the two data bytes. A head of
        // 3 bytes, room for 1019 bytes of data and two closing bytes make up the 1024.
        EXPECT_THAT(sim::Record(frame, frame + 5), ElementsAre(0x0B, 0x02, 0x00, 0x01, 0x00));
        EXPECT_THAT(sim::Record(frame + 1022, frame + 1024), ElementsAre(0xE5, 0x2E));
        if (beat > 0) {
            EXPECT_NEAR((beats[beat] - beats[beat - 1]) / 1.0ms, 5000, 1);
        }
    }
}

TEST_F(Link, SplitsALongMessageIntoFrames) {
    std::vector<size_t> sizes;
    sim::Record joined;
    const sim::Listening records = radio_.debug.received.listen_scoped([&](sim::RecordView record) {
        sizes.push_back(record.size());
        joined.insert(joined.end(), record.begin(), record.end());
    });
    start();
    const sim::Record message = counting(2500);
    // The result counts the bytes taken. They may still be on their way, hence the wait for the
    // last one.
    EXPECT_EQ(intercom_tx(open(), message.data(), message.size(), DaxoWaitForever), 2500u);
    ASSERT_TRUE(test::wait_until([&] { return joined.size() >= message.size(); }));

    // Two full frames carry 2038 bytes, and the third has the remaining 462.
    EXPECT_THAT(sizes, ElementsAre(1019, 1019, 462));
    EXPECT_EQ(joined, message);
}

TEST_F(Link, LosesNothingWhileACallbackIsSlow) {
    callback_time_ms_ = 20;
    start();
    open();
    // The empty record counts too: it must reach the callback as a call with size 0. At 20 ms per
    // call, the later records have to wait for the earlier ones.
    const std::vector<sim::Record> records = {counting(1019), {}, counting(1), counting(500)};
    for (const sim::Record& record : records) radio_.debug.send(record);
    ASSERT_TRUE(test::wait_until([&] { return received_.size() >= records.size(); }));

    EXPECT_EQ(received_, records);
    EXPECT_EQ(radio_.debug.backlog(), 0u);
}

TEST_F(Link, SendsOnlyOnceTheOtherSideHasAnnouncedTheChannel) {
    radio_.debug.fault.unannounced = true;
    size_t heard = 0;
    const sim::Listening records =
        radio_.debug.received.listen_scoped([&](sim::RecordView) { ++heard; });
    start();
    IntercomChannel* channel = open();
    const uint32_t before = daxo_get_tick();
    EXPECT_EQ(intercom_tx(channel, "x", 1, 0), 0u);
    EXPECT_EQ(intercom_tx(channel, "x", 1, 300), 0u);
    // `before` was taken ahead of both calls, so the 300 ms also show that the call with a timeout
    // of 0 did not wait.
    EXPECT_NEAR(daxo_get_tick() - before, 300, 1);

    // A frame on channel 11 that holds 0 and a channel number announces that channel.
    radio_.link.send({11, sim::Record{0, IntercomChannelIdDebug}});
    EXPECT_EQ(intercom_tx(channel, "x", 1, 300), 1u);
    // Once its frame has gone, the next send finds the way free.
    ASSERT_TRUE(test::wait_until([&] { return heard == 1; }));
    EXPECT_EQ(intercom_tx(channel, "y", 1, 0), 1u);
}

TEST_F(Link, DropsWhatItDoesNotUnderstand) {
    start();
    ASSERT_TRUE(test::wait_until([&] { return status() == IntercomStatusOk; }));
    // A proper announcement is two bytes, 0 and the channel. These are empty, too short, too long,
    // name another channel or start with 2, and the link must survive them.
    for (const sim::Record& meta : {sim::Record{}, {0}, {0, 10, 0}, {0, 11}, {0, 255}, {2, 10}}) {
        radio_.link.send({11, meta});
    }
    radio_.link.send({12, counting(4)});
    radio_.link.send({255, counting(4)});
    // Channel 10 is the debug channel, but open() has not yet set its callback. These four bytes
    // are dropped, not kept for later, as the final list holds only the three sent after open().
    radio_.link.send({10, counting(4)});
    ASSERT_TRUE(test::wait_for_console("Receive callback is NOT set, but other side is sending"));

    open();
    radio_.debug.send(counting(3));
    ASSERT_TRUE(test::wait_until([&] { return !received_.empty(); }));
    EXPECT_THAT(received_, ElementsAre(counting(3)));
    EXPECT_EQ(status(), IntercomStatusOk);
}

TEST_F(Link, AHeldLineCutsTheMessageShortAndEndsTheLink) {
    start();
    IntercomChannel* channel = open();
    // Without this wait, intercom_tx() could spend its time on the missing announcement and return
    // less than a frame.
    ASSERT_TRUE(test::wait_until([&] { return radio_.debug.is_open(); }));
    radio_.link.hold(true);
    const sim::Record message = counting(2500);
    const uint32_t before = daxo_get_tick();
    // One frame's worth is taken, and the wait to place the second uses up the 990 ms. The link's
    // own limit is longer, so the status is still OK right after.
    EXPECT_EQ(intercom_tx(channel, message.data(), message.size(), 990), 1019u);
    EXPECT_NEAR(daxo_get_tick() - before, 990, 1);
    EXPECT_EQ(status(), IntercomStatusOk);
    EXPECT_TRUE(test::wait_until([&] { return status() == IntercomStatusErrorTimeout; }));

    // Freeing the line does not revive a link that has timed out: neither direction carries data
    // again.
    radio_.link.hold(false);
    radio_.debug.send(message);
    EXPECT_EQ(intercom_tx(channel, "x", 1, 100), 0u);
    EXPECT_TRUE(received_.empty());
}

TEST_F(Link, ASizeBeyondTheFrameIsCorrupt) {
    start();
    open();
    sim::LinkFrame frame{IntercomChannelIdDebug, counting(1019)};
    // Both size bytes at 0xFF claim 65535 bytes, though the frame was made from 1019.
    frame.bytes[1] = frame.bytes[2] = 0xFF;
    radio_.link.send(frame);
    ASSERT_TRUE(test::wait_for_console("\r\ncheck: 0x"));

    EXPECT_THAT(test::console(), HasSubstr("chan : 10\r\nsize : 65535\r\ndata : \r\n00 01 02 "));
    EXPECT_THAT(test::console(), HasSubstr("1E 1F \r\n20 21 "));
    // The dump stops at 0xFA, the last of the frame's 1019 bytes, instead of following the claimed
    // size.
    EXPECT_THAT(test::console(), HasSubstr("F9 FA \r\ncheck: 0x"));
    EXPECT_EQ(status(), IntercomStatusErrorFraming);
    EXPECT_TRUE(received_.empty());
}

TEST_F(Link, OneByteMoreThanAFrameHoldsIsCorruptWhateverTheCheck) {
    start();
    open();
    ASSERT_TRUE(test::wait_until([&] { return radio_.debug.is_open(); }));
    radio_.debug.send(counting(1019));
    sim::LinkFrame frame{IntercomChannelIdDebug, counting(1019)};
    // 1020 is 0x03FC, so the size bytes are 0xFC and 0x03, one more than the 1019 that fit.
    frame.bytes[1] = 1020 & 0xFF;
    frame.bytes[2] = 1020 >> 8;
    radio_.link.send(frame);
    ASSERT_TRUE(test::wait_for_console("\r\ncheck: 0x"));

    EXPECT_THAT(test::console(), HasSubstr("chan : 10\r\nsize : 1020\r\n"));
    EXPECT_EQ(status(), IntercomStatusErrorFraming);
    // The good record sent ahead of the corrupt frame is still delivered.
    EXPECT_THAT(received_, ElementsAre(counting(1019)));
}

TEST_F(Link, ALineHeldLowIsPresenceAfterTenSamples) {
    radio_.processor.set_present(false);
    // The model stays absent and the test holds the line low in its place, so presence is seen but
    // the handshake gets no answer.
    test::device().chip.gpio.pin(GPIOB, 4).drive(false);
    std::optional<sim::Time> released, first_byte;
    const sim::Listening reset =
        test::device().chip.gpio.pin(GPIOA, 4).changed.listen_scoped([&](bool high) {
            if (high) released = now();
        });
    const sim::Listening sent =
        test::device().chip.usart1.transmitted.listen_scoped([&](sim::RecordView) {
            if (!first_byte) first_byte = now();
        });
    start();
    ASSERT_TRUE(test::wait_for_console("Handshake failure, possible version mismatch"));

    ASSERT_TRUE(released && first_byte);
    // Ten samples 1 ms apart span nine gaps, so the first byte follows the release of the reset
    // after 9 ms.
    EXPECT_NEAR((*first_byte - *released) / 1.0ms, 9, 0.5);
}

TEST_F(Link, AFlutteringLineIsNoPresence) {
    radio_.processor.set_present(false);
    sim::Pin& cts = test::device().chip.gpio.pin(GPIOB, 4);
    sim::Timer flutter{test::device().machine.clock, [&] { cts.drive(!cts.level()); }};
    // Each level lasts 3 ms, so the line never stays low for the 9 ms that ten samples span.
    flutter.start_periodic(3ms);
    start();
    ASSERT_TRUE(test::wait_for_console("No presence signal from the other side"));
    EXPECT_TRUE(test::wait_until([&] { return status() == IntercomStatusErrorSync; }));
}

TEST_F(Link, TheHandshakeSkipsStrayBytes) {
    // Stray bytes come in for each handshake byte. That a record arrives later proves that the
    // handshake got through.
    const sim::Listening handshake = radio_.link.handshake_byte.listen_scoped([](uint8_t) {
        test::device().chip.usart1.send(sim::Record{0x00, 'z', 0xFF});
    });
    start();
    open();
    radio_.debug.send(counting(3));
    ASSERT_TRUE(test::wait_until([&] { return !received_.empty(); }));
    EXPECT_THAT(received_, ElementsAre(counting(3)));
}

TEST_F(Link, TheModelsFaultsStrikeTheRecordsThatTheyName) {
    start();
    open();
    // The first record is skipped and the second struck: {0, 1, 2} grows to {0, 1, 2, 0} and, with
    // byte 1 set to 9, becomes {0, 9, 2, 0}. The count of 1 spares the third.
    radio_.debug.fault = {.delay = 100ms, .size = 4, .bytes = {{1, 9}}, .skip = 1, .count = 1};
    for (int i = 0; i < 3; ++i) radio_.debug.send(counting(3));
    // A fault belongs to the records sent while it is set, so replacing it here leaves the delayed
    // record as it was, and only the last one is lost.
    radio_.debug.fault = {.silent = true};
    radio_.debug.send(counting(1));
    // The second is held for 100 ms, and the third waits behind it.
    daxo_delay_ms(90);
    EXPECT_EQ(received_.size(), 1u);
    ASSERT_TRUE(test::wait_until([&] { return received_.size() >= 3; }));
    daxo_delay_ms(20);  // The lost one would have come right behind.
    EXPECT_THAT(received_, ElementsAre(counting(3), sim::Record{0, 9, 2, 0}, counting(3)));
}

}  // namespace
