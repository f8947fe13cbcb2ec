#include <gmock/gmock.h>

#include "applications/services/input/input.h"
#include "applications/system/updater/updater.h"
#include "tests/unit/applications/system/updater/bundles.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

bool is_ui_running() {
    const daxo::Owned<DaxoThreadList, daxo_thread_list_free> list{daxo_thread_list_alloc()};
    daxo_thread_enumerate(list);
    for (size_t i = 0; i < daxo_thread_list_size(list); ++i) {
        if (std::string_view{daxo_thread_list_get_at(list, i)->name} == "UpdateUi") return true;
    }
    return false;
}

Updater* open_updater() {
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    EXPECT_TRUE(
        test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; }));
    return updater;
}

TEST(UpdateUi, ASessionThatEndsWhilePreparingClosesTheScreens) {
    test::start_system();
    Updater* updater = open_updater();
    test::write_file(kUpdaterBundlePath, test::make_bundle().bytes);

    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    EXPECT_EQ(updater_installation_prepare(updater, "/ext/none.json", true),
              UpdaterStatusInstallationPrepareManifestNotFound);
    EXPECT_FALSE(is_ui_running()) << "a session that begins with the preparation shows nothing";
    EXPECT_EQ(updater_unpack(updater, nullptr, nullptr, nullptr, true), UpdaterStatusOk);
    ASSERT_TRUE(test::wait_until(is_ui_running));
    // As an automatic update does that a pause holds back.
    updater_session_stop(updater);
    EXPECT_TRUE(test::wait_until([] { return !is_ui_running(); }, 1s));
}

TEST(UpdateUi, AFailureShowsForFourSecondsAndANewSessionReplacesOldScreens) {
    test::start_system();
    Updater* updater = open_updater();
    test::write_file(kUpdaterBundlePath, "not a tar");

    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    EXPECT_EQ(updater_unpack(updater, nullptr, nullptr, nullptr, true),
              UpdaterStatusUnpackArchiveUnpackFailure);
    updater_session_stop(updater);
    ASSERT_TRUE(test::wait_until(is_ui_running));
    EXPECT_FALSE(test::wait_until([] { return !is_ui_running(); }, 3500ms));
    EXPECT_TRUE(test::wait_until([] { return !is_ui_running(); }, 1s));

    // Another failure, then a session that begins while its screen shows.
    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    updater_unpack(updater, nullptr, nullptr, nullptr, true);
    updater_session_stop(updater);
    ASSERT_TRUE(test::wait_until(is_ui_running));
    test::write_file(kUpdaterBundlePath, test::make_bundle().bytes);
    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    EXPECT_EQ(updater_unpack(updater, nullptr, nullptr, nullptr, true), UpdaterStatusOk);
    // The new session's screens outlive the old failure screen's four seconds.
    EXPECT_FALSE(test::wait_until([] { return !is_ui_running(); }, 5s));
    updater_session_stop(updater);
    EXPECT_TRUE(test::wait_until([] { return !is_ui_running(); }, 1s));
}

}  // namespace
