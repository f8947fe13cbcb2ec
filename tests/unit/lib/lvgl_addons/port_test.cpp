/*
 * Checks the functions through which LVGL reaches the system: files, mutexes, thread signals, the
 * lookup in a group, and the handler of failed assertions. File tests put data on the simulated
 * card and go through the lv_fs calls to see the driver's results and errors. The signal tests run
 * real threads of chosen priorities and measure in ticks, because what matters there is when a
 * thread gets to run, not only what a call returns.
 */
#include <gmock/gmock.h>

#include <atomic>

#include "lib/lvgl_addons/extensions.h"
#include "sim/device.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

std::string read(lv_fs_file_t& file, uint32_t size) {
    std::string text(size, '\0');
    // size goes in as the number of bytes wanted and comes back as the number read, so a read that
    // meets the end of the file returns a shorter text.
    EXPECT_EQ(lv_fs_read(&file, text.data(), size, &size), LV_FS_RES_OK);
    return text.substr(0, size);
}

TEST(GraphicsPort, ReadsWritesAndListsTheStorage) {
    test::Screen screen;
    test::write_file("/ext/folder/digits", "0123456789");
    lv_fs_file_t file;
    // This path has a drive letter and the one opened for reading below has none; both must reach
    // the same file. Opening for writing must also keep the content, since the digits around the
    // change are read back later.
    ASSERT_EQ(lv_fs_open(&file, "C:/ext/folder/digits", LV_FS_MODE_WR), LV_FS_RES_OK);
    // Offsets from the end count backwards. Eleven back in a file of ten bytes stops at the start,
    // and two forward from there gives position 2, so "ab" replaces "23".
    lv_fs_seek(&file, 11, LV_FS_SEEK_END);
    lv_fs_seek(&file, 2, LV_FS_SEEK_CUR);
    EXPECT_EQ(lv_fs_write(&file, "ab", 2, nullptr), LV_FS_RES_OK);
    EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);

    ASSERT_EQ(lv_fs_open(&file, "/ext/folder/digits", LV_FS_MODE_RD), LV_FS_RES_OK);
    EXPECT_EQ(read(file, 5), "01ab4");
    lv_fs_seek(&file, 3, LV_FS_SEEK_END);
    // Three bytes from the end only "789" is left, though five were asked for.
    EXPECT_EQ(read(file, 5), "789");
    lv_fs_close(&file);

    lv_fs_dir_t dir;
    char name[16];
    ASSERT_EQ(lv_fs_dir_open(&dir, "/ext/folder"), LV_FS_RES_OK);
    EXPECT_EQ(lv_fs_dir_read(&dir, name, sizeof(name)), LV_FS_RES_OK);
    EXPECT_STREQ(name, "digits");
    EXPECT_EQ(lv_fs_dir_close(&dir), LV_FS_RES_OK);
}

TEST(GraphicsPort, DoesNotWaitForAFileThatIsBeingWritten) {
    test::Screen screen;
    // Keeps the file open for writing until the test ends. The open below must fail at once, since
    // waiting for the writer here would never end.
    const OwnedFile upload{test::start_storage()};
    ASSERT_TRUE(storage_file_open(upload, "/ext/new.png", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    lv_fs_file_t file;
    EXPECT_NE(lv_fs_open(&file, "/ext/new.png", LV_FS_MODE_RD), LV_FS_RES_OK);
}

TEST(GraphicsPort, ReportsACardError) {
    test::Screen screen;
    std::string block(8192, 'x');
    test::write_file("/ext/big", block);
    for (const lv_fs_mode_t mode : {LV_FS_MODE_RD, LV_FS_MODE_WR}) {
        lv_fs_file_t file;
        ASSERT_EQ(lv_fs_open(&file, "/ext/big", mode), LV_FS_RES_OK);
        const bool reads = mode == LV_FS_MODE_RD;
        sim::Card& card = test::device().board.card;
        // The fault is set only after the open, so that the transfer itself meets it, and is
        // cleared before the close, so that neither the close nor the next round's open fails.
        card.fault = reads ? sim::Card::Fault::ReadCrc : sim::Card::Fault::WriteCrc;
        EXPECT_EQ(reads ? lv_fs_read(&file, block.data(), block.size(), nullptr)
                        : lv_fs_write(&file, block.data(), block.size(), nullptr),
                  LV_FS_RES_HW_ERR);
        card.fault = sim::Card::Fault::None;
        lv_fs_close(&file);
    }
}

TEST(GraphicsPort, MutexForInterruptsNeverWaits) {
    test::Screen screen;
    lv_mutex_t mutex;
    ASSERT_EQ(lv_mutex_init(&mutex), LV_RESULT_OK);
    EXPECT_EQ(lv_mutex_lock_isr(&mutex), LV_RESULT_OK);
    // The mutex is already held, and an interrupt cannot wait, so the call has to give up
    // immediately.
    EXPECT_EQ(lv_mutex_lock_isr(&mutex), LV_RESULT_INVALID);
    EXPECT_EQ(lv_mutex_unlock(&mutex), LV_RESULT_OK);
    // Succeeds only if the refused attempt above left no trace on the mutex.
    EXPECT_EQ(lv_mutex_lock(&mutex), LV_RESULT_OK);
    EXPECT_EQ(lv_mutex_unlock(&mutex), LV_RESULT_OK);
    EXPECT_EQ(lv_mutex_delete(&mutex), LV_RESULT_OK);
}

TEST(GraphicsPort, FindsAnObjectsPlaceInAGroup) {
    test::Screen screen;
    const daxo::Owned<lv_group_t, lv_group_delete> group{lv_group_create()};
    lv_obj_t* last = nullptr;
    // The assignment inside the call leaves last pointing at the third object, whose index is 2 as
    // counting starts at zero.
    for (int i = 0; i < 3; ++i) lv_group_add_obj(group, last = lv_obj_create(screen.front()));
    uint32_t index = 0;
    EXPECT_TRUE(lv_group_ext_get_index_by_obj(group, last, &index));
    EXPECT_EQ(index, 2);
    // The screen is the parent of the objects but was not added to the group itself.
    EXPECT_FALSE(lv_group_ext_get_index_by_obj(group, screen.front(), &index));
}

// While the render thread waits on a file, the GUI thread signals itself and waits again without
// ever blocking. The render thread, of the same priority, must go on as soon as each of the storage
// service's answers is in, not a time slice later.
TEST(GraphicsPort, AWaitThatFindsItsSignalLetsAThreadOfItsPriorityGoOn) {
    constexpr int kAnswers = 20;
    // Puts this thread, which plays the GUI thread, on the same level as the render thread below.
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    std::atomic<DaxoThreadId> asker = nullptr;
    std::atomic<bool> done = false;
    test::Thread server(
        [&] {
            for (int i = 0; i < kAnswers; ++i) {
                daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever);
                daxo_thread_flags_set(asker, 1);
            }
        },
        DaxoThreadPriorityHighest);
    test::Thread render(
        [&] {
            // Stored before the first flag is sent, because the server uses this id as soon as it
            // wakes.
            asker = daxo_thread_get_current_id();
            for (int i = 0; i < kAnswers; ++i) {
                daxo_thread_flags_set(daxo_thread_get_id(server), 1);
                daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever);
            }
            done = true;
        },
        DaxoThreadPriorityHigh);

    lv_thread_sync_t sync;
    ASSERT_EQ(lv_thread_sync_init(&sync), LV_RESULT_OK);
    const uint32_t start = daxo_get_tick();
    while (!done) {
        // The signal is there before the wait, so the wait has no reason to block. It must still
        // give way to the render thread, or this loop would hold the processor until its time
        // slice ran out.
        lv_thread_sync_signal(&sync);
        EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);
    }
    // Twenty answers have to fit into one tick. With a time slice lost on each answer they would
    // take many more.
    EXPECT_LE(daxo_get_tick() - start, 1U);
    render.join();
    server.join();
}

// The same asking, when the render thread's file never comes, as once storage has stopped: the
// threads below the asker must still get to run.
TEST(GraphicsPort, AWaitThatFindsItsSignalLetsLowerThreadsRun) {
    // Bounds the loop, so that a lower thread that never runs fails the test and does not hang it.
    constexpr int kTurns = 10'000;
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    std::atomic<bool> ran = false;
    // Yielding to threads of equal priority is not enough for this one; it runs only while the
    // High thread is really blocked.
    test::Thread lower([&] { ran = true; }, DaxoThreadPriorityLow);

    lv_thread_sync_t sync;
    ASSERT_EQ(lv_thread_sync_init(&sync), LV_RESULT_OK);
    for (int turn = 0; turn < kTurns && !ran; ++turn) {
        lv_thread_sync_signal(&sync);
        EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);
    }
    EXPECT_TRUE(ran);
    lower.join();
}

// A signal kept from another thread ends the next wait at once, and a second signal while one is
// kept is the same one.
TEST(GraphicsPort, ASignalFromAnotherThreadIsKeptOnceForTheNextWait) {
    lv_thread_sync_t sync;
    ASSERT_EQ(lv_thread_sync_init(&sync), LV_RESULT_OK);
    test::Thread sender([&] {
        lv_thread_sync_signal(&sync);
        lv_thread_sync_signal(&sync);
    });
    // Both signals have been sent by the time the first wait begins.
    sender.join();
    const uint32_t start = daxo_get_tick();
    EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);
    EXPECT_EQ(daxo_get_tick(), start);

    test::Thread late([&] {
        daxo_delay_ms(5);
        lv_thread_sync_signal(&sync);
    });
    // Had the second signal been counted separately, this wait would return at once and the check
    // of 5 ticks below would fail.
    EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);
    EXPECT_GE(daxo_get_tick() - start, 5U);
    late.join();
}

TEST(GraphicsPort, FailedAssertionIsLoggedAndStopsTheSystem) {
    test::Screen screen;
    // The statement runs in a child process, so the halt does not end the test run. The pattern is
    // matched against what that process logged, hence the escaped brackets.
    EXPECT_DEATH(lv_label_ext_set_max_lines(nullptr, 1),
                 "Gui.*Asserted at expression: label != NULL \\(NULL pointer\\).*LVGL Assert");
}

}  // namespace
