/*
 * Checks how threads share objects by name and how changes reach subscribers. The record tests
 * rely on priorities: a thread with high priority runs as soon as it is created or woken, so its
 * effect can be checked right after the call that let it run. The PubSub and State tests write
 * each callback into one common string, which they must clear first.
 */
#include "tests/unit/harness/kernel.h"

namespace {

int first_object;
int second_object;

TEST(Record, OpenWaitsForCreateOrGivesUp) {
    // Starts at the beginning of a tick, so that the wait below measures exactly 100.
    daxo_delay_tick(1);
    const uint32_t start = daxo_get_tick();
    EXPECT_EQ(daxo_record_open_ex("gui", 0), nullptr);
    EXPECT_EQ(daxo_record_open_ex("gui", 100), nullptr);
    EXPECT_EQ(daxo_get_tick() - start, 100u);
    // Waiting for a name must not leave a record behind.
    EXPECT_FALSE(daxo_record_exists("gui"));

    void* opened = nullptr;
    // Runs at once and blocks, as there is no record yet. The create call wakes it, and it has
    // stored the object before create returns.
    test::Thread client([&] { opened = daxo_record_open("gui"); }, DaxoThreadPriorityHigh);
    daxo_record_create("gui", &first_object);
    EXPECT_EQ(opened, &first_object);
    EXPECT_DEATH(daxo_record_create("gui", &second_object), "daxo_check failed");
    // Gives back what the client opened. Holders are only counted, so another thread may close for
    // it, and the next close is one too many.
    daxo_record_close("gui");
    EXPECT_DEATH(daxo_record_close("gui"), "Closed more times than opened");
}

TEST(Record, OpenGivesUpWhenItsTimeRanOutBeforeItCouldWait) {
    // Starting at every moment of a tick's end lets the tick fall inside the call.
    for (uint32_t us = 900; us < 1000; ++us) {
        // Returns to the start of a tick, so each round places the call one microsecond later than
        // the round before.
        daxo_delay_tick(1);
        daxo_delay_us(us);
        EXPECT_EQ(daxo_record_open_ex("late", 1), nullptr);
    }
}

TEST(Record, DestroyWaitsForHoldersAndNewClientsWaitForTheNextObject) {
    bool destroyed = false;
    test::Thread service(
        [&] {
            daxo_record_create("name", &first_object);
            daxo_delay_tick(5);
            daxo_record_destroy("name");
            destroyed = true;
            daxo_record_create("name", &second_object);
        },
        DaxoThreadPriorityHigh);
    // Opened twice, so destroy has to wait for two closes. The delay that follows takes the
    // service past its five ticks and into destroy.
    daxo_record_open("name");
    daxo_record_open("name");
    daxo_delay_tick(10);

    // The first object still exists at this point, but its destruction has begun, so the latecomer
    // must wait for the second one.
    test::Thread latecomer([] { EXPECT_EQ(daxo_record_open("name"), &second_object); },
                           DaxoThreadPriorityHigh);
    daxo_record_close("name");
    EXPECT_FALSE(destroyed);
    // The last close lets the service finish destroy and create the next object, which in turn
    // wakes the latecomer, all before close returns.
    daxo_record_close("name");
    EXPECT_TRUE(destroyed);
}

std::string heard;

// Appends the subscriber's letter and the message's number, such as "C1", so the string shows the
// order of the calls.
void hear(const void* message, void* name) {
    heard += *static_cast<const char*>(name) + std::to_string(*static_cast<const int*>(message));
}

char names[] = "ABC";

TEST(PubSub, CallsNewestFirst) {
    heard.clear();
    DaxoPubSub* channel = daxo_pubsub_alloc();
    daxo_pubsub_subscribe(channel, hear, &names[0]);
    auto* middle = daxo_pubsub_subscribe(channel, hear, &names[1]);
    daxo_pubsub_subscribe(channel, hear, &names[2]);
    const int messages[] = {1, 2};
    daxo_pubsub_publish(channel, &messages[0]);
    daxo_pubsub_unsubscribe(channel, middle);
    daxo_pubsub_publish(channel, &messages[1]);
    EXPECT_EQ(heard, "C1B1A1C2A2");
    EXPECT_DEATH(daxo_pubsub_unsubscribe(channel, middle), "daxo_check failed");
}

TEST(State, CallsOldestFirstAndStopsOnADeadlock) {
    heard.clear();
    DaxoState* state = daxo_state_alloc(sizeof(int));
    // Calls the subscriber at once with the present value, which is 0 in a new state: "A0".
    DaxoStateSub* first = daxo_state_subscribe(state, hear, &names[0]);
    int value = 1;
    daxo_state_set(state, &value);
    value = 0;
    // Copies the present 1 to value and subscribes without a first call, so there is no "B1" at
    // this place.
    daxo_state_get_subscribe(state, &value, hear, &names[1]);
    EXPECT_EQ(value, 1);
    ++*static_cast<int*>(daxo_state_acquire(state));
    // Release publishes the value changed in place, giving "A2B2", the older subscriber first.
    daxo_state_release(state);
    daxo_state_unsubscribe(first);
    daxo_state_set(state, &value);
    EXPECT_EQ(heard, "A0A1A2B2B1");

    const auto read_again = [](const void*, void* self) {
        int copy;
        daxo_state_get(static_cast<DaxoState*>(self), &copy);
    };
    // Subscribing calls read_again while the state is in use, and its read would wait for the very
    // thread that it runs on. The check stops this at once.
    EXPECT_DEATH(daxo_state_subscribe(state, read_again, state), "daxo_check failed");
}

}  // namespace
