/*
 * Checks how a signal calls its listeners and what the handles from listen_scoped() control. Most
 * tests append to a string as listeners run, so that one comparison covers both who was called and
 * in which order. Listeners added with listen() have no handle and stay, while a scoped one goes
 * when its handle ends, is reset or is assigned over.
 */
#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>

#include "sim/chip/wire.h"

namespace {

TEST(Signal, ListenersHeardInTheirOrderUntilTheirHandlesEnd) {
    sim::Signal<int> signal;
    std::string heard;
    signal.listen([&](int n) { heard += "a" + std::to_string(n); });
    std::optional<sim::Listening> b =
        signal.listen_scoped([&](int n) { heard += "b" + std::to_string(n); });
    sim::Listening c = signal.listen_scoped([&](int n) { heard += "c" + std::to_string(n); });
    signal.listen([&](int n) { heard += "d" + std::to_string(n); });
    signal(1);
    b.reset();
    signal(2);
    sim::Listening moved = std::move(c);
    signal(3);
    // Assigning ends the listener that the handle held, so c falls silent, and e joins behind d:
    // the fourth call gives "d4e4".
    moved = signal.listen_scoped([&](int n) { heard += "e" + std::to_string(n); });
    signal(4);
    moved.end();
    signal(5);
    EXPECT_EQ(heard, "a1b1c1d1a2c2d2a3c3d3a4d4e4a5d5");
}

TEST(Signal, AListenerEndedDuringACallFinishesItAndHearsNoMore) {
    sim::Signal<> signal;
    std::string heard;
    sim::Listening first, second;
    // Ends itself and the one after it, then uses what it captured: the call must still have it.
    first = signal.listen_scoped([&, word = std::string("first ")] {
        first.end();
        second.end();
        heard += word;
        // A listener added during a call is first heard in the next one, so "added " appears once
        // after two calls.
        signal.listen([&] { heard += "added "; });
    });
    second = signal.listen_scoped([&] { heard += "second "; });
    signal();
    signal();
    EXPECT_EQ(heard, "first added ");
}

TEST(Signal, AnEndedListenerLetsGoOfWhatItHolds) {
    const auto held = std::make_shared<int>();
    sim::Signal<> signal;
    sim::Listening listening = signal.listen_scoped([held] {});
    listening.end();
    // Ending the handle destroys the lambda and its copy of the pointer, even though the signal
    // lives on.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(Signal, AHandleMayOutliveItsSignal) {
    sim::Listening listening;
    {
        sim::Signal<> signal;
        listening = signal.listen_scoped([] {});
    }
    // The signal is already destroyed here, so ending the handle must not reach into it.
    listening.end();
}

}  // namespace
