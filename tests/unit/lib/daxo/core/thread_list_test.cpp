/*
 * Checks the thread list, which measures processor time from one refresh to the next and keeps its
 * own copy of the texts. Tests must therefore refresh once before the work they want to measure.
 */
#include <map>

#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

using ThreadList = daxo::Owned<DaxoThreadList, daxo_thread_list_free>;

// Copies the items into a map by name, so of two threads with the same name only the later one
// remains. The texts in the items last only until the list's next refresh.
std::map<std::string, DaxoThreadListItem> refresh(DaxoThreadList* list) {
    daxo_thread_enumerate(list);
    std::map<std::string, DaxoThreadListItem> items;
    for (size_t i = 0; i < daxo_thread_list_size(list); ++i) {
        const DaxoThreadListItem* item = daxo_thread_list_get_at(list, i);
        items[item->name] = *item;
    }
    return items;
}

TEST(ThreadList, SharesTheTimeBetweenTwoRefreshes) {
    ThreadList list{daxo_thread_list_alloc()};
    daxo_delay_tick(2);
    // The first refresh has no earlier one to compare with, so all shares are 0.
    for (const auto& [name, item] : refresh(list)) EXPECT_EQ(item.cpu, 0) << name;

    daxo_delay_us(20'000);
    // Time in an interrupt also counts for the thread that it interrupted. Test gets 20 + 10 of
    // the 100 ms and the idle thread 70. The interrupt's share is a fraction, 0.1, while the
    // others are percentages.
    test::in_interrupt([] { daxo_delay_us(10'000); });
    daxo_delay_tick(70);
    const size_t free_before = memmgr_get_free_heap();
    auto items = refresh(list);
    EXPECT_EQ(memmgr_get_free_heap(), free_before);

    EXPECT_NEAR(items["Test"].cpu, 30, 1);
    EXPECT_NEAR(items["(-_-)"].cpu, 70, 1);
    EXPECT_NEAR(daxo_thread_list_get_isr_time(list), 0.1, 0.01);
    EXPECT_EQ(items["Test"].stack_size, 4096u);
    EXPECT_EQ(items["TimersSrv"].stack_size, 1024u);
    EXPECT_STREQ(items["TimersSrv"].app_id, "system");
    EXPECT_STREQ(items["Init"].app_id, "driver");
    EXPECT_STREQ(items["Test"].state, "Running");
    EXPECT_STREQ(items["Init"].state, "Blocked");
    EXPECT_STREQ(items["(-_-)"].state, "Ready");
}

TEST(ThreadList, KeepsAnEndedThreadsTextsUntilTheNextRefresh) {
    ThreadList list{daxo_thread_list_alloc()};
    DaxoThreadListItem item;
    {
        test::Thread thread([] { daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever); },
                            DaxoThreadPriorityHigh, "an_application_with_a_long_id");
        item = refresh(list).at("TestThread");
        // Lets the thread end; the item still says "Blocked", as it describes the moment of the
        // refresh.
        daxo_thread_flags_set(thread, 1);
    }
    EXPECT_STREQ(item.name, "TestThread");
    EXPECT_STREQ(item.app_id, "an_application_with_a_long_id");
    EXPECT_STREQ(item.state, "Blocked");
    EXPECT_FALSE(refresh(list).contains("TestThread"));
}

}  // namespace
