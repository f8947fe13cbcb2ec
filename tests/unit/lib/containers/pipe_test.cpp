#include "lib/containers/pipe.h"

#include <numeric>

#include "tests/unit/harness/kernel.h"

extern "C" int __wrap_getchar();
extern "C" int __wrap_puts(const char* text);

namespace {

TEST(Pipe, CarriesMoreThanItHoldsToASlowReaderAndIsFreedOnce) {
    const size_t free_before = memmgr_get_free_heap();
    std::array<uint8_t, 100> sent;
    std::array<uint8_t, 100> received{};
    std::iota(sent.begin(), sent.end(), 1);
    {
        const auto [alice, bob] = pipe_alloc(64, 1);
        test::Thread reader([&, bob = bob] {
            for (size_t at = 0; at < received.size(); at += 10) {
                daxo_delay_ms(150);
                EXPECT_EQ(pipe_receive(bob, &received[at], 10), 10u);
            }
            pipe_free(bob);
        });
        EXPECT_EQ(pipe_send(alice, sent.data(), sent.size()), 100u);
        pipe_free(alice);
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
}

TEST(Pipe, BrokenPipeGivesShortCounts) {
    const auto [alice, bob] = pipe_alloc_ex({8, 1}, {4, 1});
    pipe_send(bob, "abc", 3);
    pipe_free(bob);
    EXPECT_EQ(pipe_state(alice), PipeStateBroken);

    char text[8] = {};
    const uint32_t start = daxo_get_tick();
    EXPECT_EQ(pipe_receive(alice, text, 7), 3u);
    EXPECT_NEAR(daxo_get_tick() - start, 100, 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(pipe_send(alice, "123456", 6), 4u);

    // No one is left to make room: a writer that waited each time would take minutes to end.
    const uint32_t full = daxo_get_tick();
    for (int line = 0; line < 100; ++line) EXPECT_EQ(pipe_send(alice, "more", 4), 0u);
    EXPECT_EQ(daxo_get_tick(), full);
}

TEST(Pipe, ServesAsAThreadsStandardInputAndOutput) {
    const auto [alice, bob] = pipe_alloc(16, 1);
    test::Thread command([bob = bob] {
        pipe_install_as_stdio(bob);
        EXPECT_EQ(__wrap_getchar(), 0xFF);
        __wrap_puts("ok");
        EXPECT_EQ(__wrap_getchar(), EOF);
    });
    daxo_delay_ms(250);
    pipe_send(alice, "\xFF", 1);
    char text[4] = {};
    pipe_receive(alice, text, 3);
    EXPECT_STREQ(text, "ok\n");
    pipe_close(alice);
}

template <char kMark>
void note(PipeSide*, void* events) {
    *static_cast<std::string*>(events) += kMark;
}

TEST(Pipe, TellsAnEventLoop) {
    const auto [alice, bob] = pipe_alloc(4, 1);
    std::string events;
    daxo::EventLoop loop;
    pipe_attach_to_event_loop(alice, loop);
    pipe_set_callback_context(alice, &events);
    pipe_set_data_arrived_callback(alice, note<'?'>, {});
    pipe_set_data_arrived_callback(alice, note<'d'>, DaxoEventLoopEventFlagEdge);
    pipe_set_space_freed_callback(alice, note<'s'>, DaxoEventLoopEventFlagEdge);
    pipe_set_broken_callback(alice, note<'b'>, DaxoEventLoopEventFlagEdge);
    pipe_send(alice, "x", 1);

    test::Thread peer(
        [&, bob = bob] {
            char byte;
            pipe_send(bob, "y", 1);
            pipe_receive(bob, &byte, 1);
            pipe_free(bob);
            loop.stop();
        },
        DaxoThreadPriorityLow);
    loop.run();
    EXPECT_EQ(events, "dsb");

    EXPECT_DEATH(pipe_free(alice), "daxo_check failed");
    pipe_detach_from_event_loop(alice);
    pipe_free(alice);
}

}  // namespace
