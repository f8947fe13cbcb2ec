#include "applications/services/loader/loader.h"

#include <gmock/gmock.h>

#include "lib/cli/command.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

/// Without the desktop, which would start apps of its own.
class LoaderTest : public testing::Test {
protected:
    LoaderTest() {
        test::Screen{};
        test::start_service("loader");
        loader = daxo::Record<Loader>{RECORD_LOADER};
    }

    void stop() {
        ASSERT_TRUE(test::wait_until([&] { return loader_stop(loader) == LoaderStatusOk; }));
        ASSERT_TRUE(test::wait_until([&] { return !loader_is_locked(loader); }));
    }

    Loader* loader;
    const daxo::String text;
    std::vector<std::pair<LoaderEventType, size_t>> events;

public:
    void on_event(const LoaderEvent& event) { events.emplace_back(event.type, event.priority); }
};

TEST_F(LoaderTest, RunsOneAppAndTellsOfItsPriorityAndItsEnd) {
    const daxo::Subscription<LoaderEvent> subscription{loader_get_pubsub(loader),
                                                       daxo::bind<&LoaderTest::on_event>(this)};
    EXPECT_EQ(loader_start(loader, "nosuch", nullptr, text), LoaderStatusErrorUnknownApp);
    EXPECT_EQ(text.view(), "App not found \"nosuch\"");
    EXPECT_EQ(loader_start(loader, "Message", "Hi", text), LoaderStatusOk);
    EXPECT_EQ(loader_start(loader, "soft_off", nullptr, text), LoaderStatusErrorAppStarted);
    EXPECT_EQ(text.view(), "Loader is locked, please close the \"Message\" first");
    EXPECT_FALSE(loader_lock(loader));

    EXPECT_FALSE(loader_set_priority(loader, 5));
    test::Thread{[&] { EXPECT_TRUE(loader_set_priority(loader, 101)); }, DaxoThreadPriorityNormal,
                 "message"};
    EXPECT_EQ(loader_get_priority(loader), 101u);

    stop();
    EXPECT_EQ(loader_get_priority(loader), 0u);
    EXPECT_FALSE(loader_get_application_name(loader, text));
    EXPECT_THAT(events, ElementsAre(Pair(LoaderEventTypeApplicationBeforeLoad, 0),
                                    Pair(LoaderEventTypePriorityChanged, 10),
                                    Pair(LoaderEventTypePriorityChanged, 101),
                                    Pair(LoaderEventTypePriorityChanged, 0),
                                    Pair(LoaderEventTypeApplicationStopped, 0)));
}

TEST_F(LoaderTest, AParallelUnsafeCommandAndAnAppExcludeEachOther) {
    const auto until_interrupted = [](PipeSide* pipe, DaxoString*, void*) {
        while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) daxo_delay_ms(1);
    };
    CliRegistry* registry = cli_registry_alloc();
    cli_registry_add_command(registry, "alone",
                             CliCommandFlagParallelUnsafe | CliCommandFlagExclusive,
                             until_interrupted, nullptr);
    test::Terminal terminal{registry};

    terminal.type("alone\r", 0ms);
    ASSERT_TRUE(test::wait_until([&] { return loader_is_locked(loader); }));
    EXPECT_EQ(loader_start(loader, "message", nullptr, nullptr), LoaderStatusErrorAppStarted);
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorAppNotRunning);
    terminal.type_until("\003", ">: ");
    ASSERT_TRUE(test::wait_until([&] { return !loader_is_locked(loader); }));

    EXPECT_EQ(loader_start(loader, "message", nullptr, nullptr), LoaderStatusOk);
    EXPECT_EQ(terminal.run("alone"),
              ANSI_RED "this command cannot be run while an application is open" ANSI_RESET);
    EXPECT_DEATH(loader_unlock(loader), "");
}

}  // namespace
