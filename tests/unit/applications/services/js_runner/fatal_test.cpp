#include <gmock/gmock.h>

#include "applications/services/power/power.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/applications/services/js_runner/script.h"
#include "tests/unit/harness/screen.h"

namespace {

std::string shown() {
    return test::texts_in(test::Screen{}.root(GuiDisplayIdFront, GuiLayerIdSystem));
}

/// Fails an engine assertion on the app thread, from inside a console call, once the supervisor
/// listens.
void fail_an_assertion(test::Script& script) {
    ASSERT_TRUE(test::wait_for_console("All partitions are OK"));
    script.on_piece = [](const std::string&) { js_port_assert_failed("on purpose", "test", 1); };
    ASSERT_EQ(
        js_runner_run_snippet(script.handle, "console.log('x')", false, nullptr, nullptr).error,
        JsRunnerErrorNone);
}

TEST(JsFatal, EarlyItIsShownAndTheRunnerTakesNoOtherApp) {
    // The app thread never ends: the script stays with the process.
    auto* script = new test::Script;
    fail_an_assertion(*script);
    ASSERT_TRUE(test::wait_for_console("JS fatal event received with code 0"));
    EXPECT_TRUE(test::wait_until([] { return shown() == "JS fatal error,\nrestart device"; }))
        << shown();
    EXPECT_LT(daxo_get_uptime_ms(), 30'000u);
    EXPECT_EQ(js_runner_context_alloc(script->runner, "other", 98304, nullptr, nullptr).error,
              JsRunnerErrorResource);
}

TEST(JsFatal, LaterItRebootsTheDevice) {
    auto* script = new test::Script;
    daxo_delay_ms(31'000);
    test::after_reset([] {});
    fail_an_assertion(*script);
    daxo_delay_ms(10'000);
    FAIL() << "no reboot";
}

}  // namespace
