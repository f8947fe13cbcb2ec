/*
 * Checks the helpers that bring values and calls to the thread of an event loop. Receiver has a
 * mailbox on its own loop: a test first posts values, which wait there, and run then delivers them
 * on the test's thread. What a mailbox accepts before run starts thus shows its limit and how it
 * replaces values.
 */
#include <gmock/gmock.h>

#include "tests/unit/harness/kernel.h"

namespace {

using testing::ElementsAre;

/// Collects numbers on the test's own loop, and stops it at a negative one.
struct Receiver {
    explicit Receiver(daxo::MailboxLimit limit = daxo::kKeepAll)
        : mailbox(loop, daxo::bind<&Receiver::receive>(this), limit) {}

    void receive(int value) { value < 0 ? loop.stop() : received.push_back(value); }

    std::vector<int> run() {
        // Ends the loop after 10 ms when no negative value does, so a test needs no end marker and
        // a lost value fails the comparison instead of blocking.
        daxo::LoopTimer timeout(loop, daxo::bind<&daxo::EventLoop::stop>(&loop));
        timeout.start(10ms);
        loop.run();
        return received;
    }

    std::vector<int> received;
    // Must stay before the mailbox, which is constructed with this loop and has to be destroyed
    // first.
    daxo::EventLoop loop;
    daxo::Mailbox<int> mailbox;
};

TEST(Mailbox, TakesAnyNumberOfValuesFromItsOwnThreadInOrder) {
    Receiver receiver;
    std::vector<int> sent;
    for (int value = 0; value < 100; ++value) {
        // No one takes values out until run is called on this same thread, so a post that waited
        // for room would wait forever.
        ASSERT_TRUE(receiver.mailbox.post(sent.emplace_back(value)));
    }
    EXPECT_EQ(receiver.run(), sent);
}

TEST(Mailbox, KeepsOnlyTheNewestValue) {
    Receiver receiver(daxo::kKeepNewest);
    for (int value : {1, 2, 3}) EXPECT_TRUE(receiver.mailbox.post(value));
    EXPECT_THAT(receiver.run(), ElementsAre(3));
}

TEST(Mailbox, RefusesValuesBeyondItsLimitAndForgetsWhenCleared) {
    Receiver receiver(daxo::keep_at_most(2));
    receiver.mailbox.post(9);
    // If the cleared 9 still took up one of the two places, the post of 2 would be refused.
    receiver.mailbox.clear();
    EXPECT_TRUE(receiver.mailbox.post(1));
    EXPECT_TRUE(receiver.mailbox.post(2));
    EXPECT_FALSE(receiver.mailbox.post(3));
    EXPECT_THAT(receiver.run(), ElementsAre(1, 2));
}

TEST(Mailbox, CanLetTheNewestValueReplaceTheLastOneWhenFull) {
    Receiver receiver(daxo::keep_first_and_newest(2));
    // With two places, 3 replaces 2 and 4 replaces 3, while 1 stays. Each post succeeds, although
    // two values are lost.
    for (int value : {1, 2, 3, 4}) EXPECT_TRUE(receiver.mailbox.post(value));
    EXPECT_THAT(receiver.run(), ElementsAre(1, 4));
}

TEST(Subscription, FollowsAStateFromItsPresentValueAndAChannelUntilItEnds) {
    Receiver receiver;
    daxo::State<int> state;
    daxo::Channel<int> channel;
    state.set(1);
    {
        // Subscribing posts the present 1 at once. The update from 1 to 3 comes after the
        // channel's 2, which gives the order 1, 2, 3.
        const daxo::Subscription<int> on_state(state.handle(), receiver.mailbox);
        const daxo::Subscription<int> on_channel(channel.handle(), receiver.mailbox);
        channel.publish(2);
        state.update([](int& value) { value += 2; });
    }
    // Both subscriptions have ended, so 4 and 5 go nowhere, while the values already in the
    // mailbox are still delivered.
    channel.publish(4);
    state.set(5);
    EXPECT_THAT(receiver.run(), ElementsAre(1, 2, 3));
}

TEST(Requests, RunInOrderOnTheServingThreadWhichMayCallItself) {
    daxo::EventLoop loop;
    daxo::Requests requests(loop, 1);
    std::vector<DaxoThreadId> threads;
    const auto note_thread = [&threads] { threads.push_back(daxo_thread_get_current_id()); };

    size_t answer = 0;
    const test::Thread client(
        [&] {
            requests.post(note_thread);
            answer = requests.call([&] {
                // Already on the serving thread, so the call has to run directly; queued, it would
                // wait for itself.
                requests.call(note_thread);
                return threads.size();
            });
            loop.stop();
        },
        DaxoThreadPriorityHigh);
    loop.run();

    // Two entries at this moment prove that the posted request ran before the call.
    EXPECT_EQ(answer, 2u);
    EXPECT_THAT(threads, testing::Each(daxo_thread_get_current_id()));
}

}  // namespace
