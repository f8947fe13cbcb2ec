/// GoogleTest inside the running kernel.
///
/// Each case gets a process and a factory-fresh device of its own. It runs in the thread "Test"
/// (normal priority, app id "test") once the hardware layer has started, with no service yet, on a
/// clock that runs as fast as the host allows. Any reset or halt ends the process, with the console
/// on standard error, so a crash is tested with `EXPECT_DEATH(statement, "message")`.
///
/// A case is host code: its malloc and printf are the host's. Give a block of the firmware's heap
/// back with `vPortFree` or `delete`, and never let the firmware free one of the host's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/daxo/daxo.h"

namespace sim {
struct Device;
}

namespace test {

/// The models, to be set up and looked at directly (sim/device.h).
sim::Device& device();

/// Starts every service and hook as a normal boot does, and returns at "Startup complete".
void start_system();

/// Starts the system unless it runs, and returns once its boot has taken what it keeps: the USB
/// host has mounted the device, whose network then takes its buffers, the power service has heard
/// the USB source, and the free heap has held still for 300 ms. The boot's work takes device time,
/// so a case that weighs the heap any sooner counts the boot's blocks as its own.
void start_system_at_rest();

/// Starts one service of the table, for a case that wants no others around.
void start_service(std::string_view appid);

/// All that has left through the serial console.
const std::string& console();

/// Sleeps in device time until `condition` holds; false if it still does not after `limit`.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                              daxo::Milliseconds limit = 10s);
[[nodiscard]] bool wait_for_console(std::string_view text, daxo::Milliseconds limit = 10s);

/// The value of `read()` once it has held for `still`, for a picture or a state that settles
/// after a change and has no sign of its own that it has. A failure if it does not within `limit`.
template <typename Read>
auto settled(Read read, daxo::Milliseconds still = 300ms, daxo::Milliseconds limit = 10s) {
    auto value = read();
    uint32_t since = daxo_get_tick();
    EXPECT_TRUE(wait_until(
        [&] {
            if (auto now = read(); now != value) {
                value = std::move(now);
                since = daxo_get_tick();
            }
            return daxo_get_tick() - since >= still.count();
        },
        limit))
        << "it does not settle";
    return value;
}

/// Ends the heap's span (`memmgr_heap_span_begin`) and waits until its blocks are all freed: what
/// other services are doing meanwhile comes and goes, but a leak stays. False, after printing
/// what is still held, if they are not freed within `limit`.
[[nodiscard]] bool span_given_back(daxo::Milliseconds limit = 1min);

/// A case that is not over after ten minutes of device time counts as hung, unless it asks for
/// more.
void allow_device_time(std::chrono::seconds limit);

/// Expects one reset, which the caller then causes. The case goes on with `rest` once the hardware
/// layer has started again, and ends with it. Its stack is gone by then: capture by value.
void after_reset(std::function<void()> rest);

/// Has the chip begin at `entry` after its next reset. For death tests of what comes before the
/// scheduler.
void set_reset_entry(void (*entry)());

/// Slows the clock to wall time, for a case that talks to a real peer.
void follow_real_time(bool follow = true);

/// A kernel thread that starts at once and is joined by the destructor.
class Thread {
public:
    explicit Thread(std::function<void()> body,
                    DaxoThreadPriority priority = DaxoThreadPriorityNormal,
                    const char* appid = "test");

    void join() { thread_.join(); }
    operator DaxoThread*() const { return thread_; }

private:
    void run() { body_(); }

    std::function<void()> body_;
    daxo::Thread thread_{"TestThread", 4096, daxo::bind<&Thread::run>(this)};
};

}  // namespace test
