// The publisher's mechanics: what waits for a transport, what it gets, and when.
#include "applications/services/state_publisher/publisher.h"

#include <gmock/gmock.h>

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "applications/services/state_publisher/updates.h"
#include "tests/unit/applications/services/state_publisher/sink.h"

namespace {

using testing::ElementsAre;

constexpr uint32_t kBrightness = KVZ_State_StateUpdate_brightness_tag;
constexpr uint32_t kInput = KVZ_State_StateUpdate_input_tag;

class StatePublisherTest : public testing::Test {
protected:
    void SetUp() override {
        // The services file their first states while the boot runs, which takes device time.
        test::start_system_at_rest();
        record_ = std::make_unique<daxo::Record<StatePublisher>>(RECORD_STATE_PUBLISHER);
        publisher_ = *record_;
    }

    void file(KVZ_State_StateUpdate* update) {
        state_publisher_store_state_update(publisher_, update, StreamFlagAll);
    }

    void file_brightness(uint8_t percent) {
        file(update_brightness({BrightnessControlBrightnessModeManual, percent, percent}));
    }

    void file_key(InputKey key) { file(update_input({key, InputTypePress, 0, 1})); }

    /// Of the message, the kinds that the case files, in order.
    static std::vector<uint32_t> filed_kinds(const Sink::Message& message) {
        std::vector<uint32_t> found;
        for (const uint32_t kind : wire::kinds(message)) {
            if (kind == kBrightness || kind == kInput || kind == 6) found.push_back(kind);
        }
        return found;
    }

    std::unique_ptr<daxo::Record<StatePublisher>> record_;
    StatePublisher* publisher_ = nullptr;
};

TEST_F(StatePublisherTest, SendsTheNewestOfAKindAndEveryInputFirstAndInOrder) {
    Sink sink{publisher_};
    state_publisher_set_paused(publisher_, sink.handle(), true);
    const size_t seen = sink.messages().size();
    file_brightness(10);
    file_key(InputKeyUp);
    file_brightness(20);
    file_key(InputKeyDown);
    daxo_delay_ms(3000);  // Heartbeats come and go; a paused transport gets none.
    EXPECT_EQ(sink.messages().size(), seen);

    state_publisher_set_paused(publisher_, sink.handle(), false);
    const Sink::Message message = sink.next(seen);
    EXPECT_THAT(filed_kinds(message), ElementsAre(kInput, kInput, kBrightness));
    const std::vector<std::string> updates = wire::updates(message);
    EXPECT_EQ(updates[0], std::string("\x1a\x02\x08\x02", 4));  // encoder_event, delta +1
    EXPECT_EQ(updates[1], std::string("\x1a\x02\x08\x01", 4));  // delta -1
}

TEST_F(StatePublisherTest, ATransportGetsAHeartbeatAboutEvery991Ms) {
    Sink sink{publisher_};
    daxo_delay_ms(5500);
    size_t heartbeats = 0;
    for (const Sink::Message& message : sink.messages()) {
        const std::vector<wire::Field> fields = wire::fields(message);
        if (fields.size() == 1 && fields[0].number == 1) ++heartbeats;  // a timestamp only
    }
    EXPECT_THAT(heartbeats, testing::AllOf(testing::Ge(5u), testing::Le(6u)));
}

TEST_F(StatePublisherTest, ADeletedTransportsPendingUpdatesAreNotTheNextOnesNews) {
    {
        Sink gone{publisher_};
        state_publisher_set_paused(publisher_, gone.handle(), true);
        file_brightness(10);
        file_key(InputKeyOk);
    }
    Sink next{publisher_};
    // Two messages, heartbeats at least: what the gone one left would have come with the first.
    ASSERT_TRUE(test::wait_until([&] { return next.messages().size() >= 2; }));
    EXPECT_THAT(next.kinds_without_frames(), testing::Not(testing::Contains(kBrightness)));
    EXPECT_THAT(next.kinds_without_frames(), testing::Not(testing::Contains(kInput)));
}

TEST_F(StatePublisherTest, ASnapshotHoldsTheWholeStateAndLeavesUpdateProgressPending) {
    Sink sink{publisher_};
    state_publisher_set_paused(publisher_, sink.handle(), true);
    UpdaterUpdateState progress{};
    progress.event = UpdaterUpdateEventSessionStart;
    progress.action = UpdaterUpdateActionNone;
    file(update_update_state(progress));
    file_brightness(10);

    const size_t seen = sink.messages().size();
    // Asked for again and again while paused, it comes once, on the resume, before what waited.
    for (int i = 0; i < 50; ++i) state_publisher_send_complete_snapshot(publisher_, sink.handle());
    state_publisher_set_paused(publisher_, sink.handle(), false);
    const Sink::Message snapshot = sink.next(seen);
    EXPECT_THAT(wire::kinds(snapshot), ElementsAre(3, 2, 4, 9, 14, 12, 15, 13, 1, 8, 5, 10));
    EXPECT_THAT(filed_kinds(sink.next(seen + 1)), ElementsAre(6));  // the brightness went

    // The requests made one snapshot; the heartbeats that follow bring no other.
    daxo_delay_ms(2500);
    const auto messages = sink.messages();
    EXPECT_EQ(std::ranges::count_if(
                  messages,
                  [](const Sink::Message& message) { return wire::kinds(message).size() >= 11; }),
              1);
}

TEST_F(StatePublisherTest, AddingAndDeletingInABurstHangsNothing) {
    std::vector<std::unique_ptr<test::Thread>> threads;
    for (int i = 0; i < 3; ++i) {
        threads.push_back(std::make_unique<test::Thread>([this] {
            for (int round = 0; round < 200; ++round) Sink{publisher_};
        }));
    }
    for (auto& thread : threads) thread->join();
    Sink sink{publisher_};
    EXPECT_FALSE(sink.next(0).empty());
}

TEST_F(StatePublisherTest, ANewOutputGetsTheScreenAtOnce) {
    struct Frames {
        std::atomic<int> count = 0;
        std::atomic<uint8_t> flags = 0;
    } frames;
    const auto heard = [](GuiDisplayId, const ScreenStreamerFrame*, uint8_t flags, void* context) {
        auto* frames = static_cast<Frames*>(context);
        frames->flags = flags;
        ++frames->count;
    };
    const daxo::Record<Gui> gui{RECORD_GUI};
    const std::unique_ptr<ScreenStreamer, decltype(&screen_streamer_free)> streamer{
        screen_streamer_alloc(GuiDisplayIdFront, gui, heard, &frames), screen_streamer_free};
    screen_streamer_start(streamer.get());
    // Its interval is longer than the device has been up: the first frame still goes at once.
    screen_streamer_enable_output(streamer.get(), StatePublisherTransportClassMQTT, 60'000);
    EXPECT_TRUE(test::wait_until([&] { return frames.count == 1; }, 50ms));
    EXPECT_EQ(frames.flags, StreamFlagMQTT);

    screen_streamer_enable_output(streamer.get(), StatePublisherTransportClassBLE, 60'000);
    EXPECT_TRUE(test::wait_until([&] { return frames.count == 2; }, 50ms));
    EXPECT_EQ(frames.flags, StreamFlagBLE);  // Only the new output: the other's interval runs on.
}

TEST_F(StatePublisherTest, AStreamerHoldsItsFrameBuffersOnlyWhileAnOutputIsOn) {
    const auto heard = [](GuiDisplayId, const ScreenStreamerFrame*, uint8_t, void* context) {
        ++*static_cast<std::atomic<int>*>(context);
    };
    std::atomic<int> frames = 0;
    const daxo::Record<Gui> gui{RECORD_GUI};
    test::start_system_at_rest();
    memmgr_heap_span_begin();
    const std::unique_ptr<ScreenStreamer, decltype(&screen_streamer_free)> streamer{
        screen_streamer_alloc(GuiDisplayIdFront, gui, heard, &frames), screen_streamer_free};
    screen_streamer_start(streamer.get());
    memmgr_heap_span_end();
    // A grab goes through two buffers of the front's picture, 72 x 16 pixels of three bytes.
    constexpr size_t kGrabBuffers = 2 * 72 * 16 * 3;
    EXPECT_LT(memmgr_heap_span_held(), kGrabBuffers);

    memmgr_heap_span_begin();
    for (const auto transport :
         {StatePublisherTransportClassMQTT, StatePublisherTransportClassBLE}) {
        screen_streamer_enable_output(streamer.get(), transport, 10);
        EXPECT_TRUE(test::wait_until([&] { return frames > 0; }, 50ms));
        frames = 0;
    }
    EXPECT_GT(memmgr_heap_span_held(), kGrabBuffers);
    screen_streamer_disable_output(streamer.get(), StatePublisherTransportClassMQTT);
    screen_streamer_disable_output(streamer.get(), StatePublisherTransportClassBLE);
    // The thread may have made what it keeps for its waits in this span, too.
    EXPECT_TRUE(test::wait_until([] { return memmgr_heap_span_held() < kGrabBuffers; }))
        << memmgr_heap_span_held();
    memmgr_heap_span_end();
}

TEST_F(StatePublisherTest, TheSeventeenthTransportStopsTheSystem) {
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i < 16; ++i) sinks.push_back(std::make_unique<Sink>(publisher_));
    EXPECT_DEATH(Sink{publisher_}, "");
}

}  // namespace
