/*
 * Boots the simulated device and runs GoogleTest in one of its kernel threads. main() hands over
 * to run_device(), whose machine enters boot() at every reset; boot() starts the kernel, init()
 * the hardware layer and run_tests() the case. The variables below belong to the host process and
 * so outlive a device reset, which is how after_reset() carries a case across one. The process
 * ends through finish(), not by returning from main().
 */
#include "tests/unit/harness/kernel.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "lib/daxo/applications.h"
#include "lib/daxo/core/startup.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/src/pellarn.h"
#include "targets/k21/src/service_runner.h"

namespace test {
namespace {

constexpr uint32_t kStackSize = 4096;
constexpr int kExitFailure = 1;

sim::Device* the_device;
sim::Timer* watchdog;
std::string console_text;
pid_t state_owner;
bool system_started;
unsigned expected_resets;
std::function<void()> rest_of_case;
void (*next_entry)();

[[noreturn]] void finish(int status) {
    // _exit() does not flush stdio, so buffered test output would be lost without this.
    fflush(nullptr);
    // The child of a death test shares its parent's folder.
    if (getpid() == state_owner) std::filesystem::remove_all(the_device->machine.options.state);
    _exit(status);
}

[[noreturn]] void give_up(const char* why) {
    fprintf(stderr, "\n%s\n", why);
    finish(kExitFailure);
}

int32_t run_tests(void*) {
    int status;
    // Set on the boot that follows an expected reset. The interrupted RUN_ALL_TESTS() never
    // returned, so its test is still the current one and HasFailure() also sees failures from
    // before the reset.
    if (rest_of_case) {
        // Emptied before the call, so the rest may itself call after_reset() for a further reset.
        std::exchange(rest_of_case, nullptr)();
        status = testing::Test::HasFailure() ? kExitFailure : 0;
    } else {
        status = RUN_ALL_TESTS();
    }
    // Still set here means that the case returned without causing the reset it had announced.
    if (rest_of_case) give_up("The expected reset did not come.");
    finish(status);
}

int32_t init(void*) {
    daxo_hal_init();
    DaxoThread* thread = daxo_thread_alloc_ex("Test", kStackSize, run_tests, nullptr);
    daxo_thread_set_appid(thread, "test");
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    daxo_thread_start(thread);
    daxo_background();
}

void boot() {
    // Taken once: a reset after that one boots normally again.
    if (next_entry) std::exchange(next_entry, nullptr)();
    // Both counts are 0 at the first boot. after_reset() raises the expected one to 1, so one
    // reset passes here and a second, unannounced one ends the case.
    if (device().machine.resets() != expected_resets) give_up("The device was reset.");
    system_started = false;
    daxo_init();
    daxo_hal_init_early();
    DaxoThread* thread = daxo_thread_alloc_ex("Init", kStackSize, init, nullptr);
    daxo_thread_set_priority(thread, DaxoThreadPriorityInit);
    daxo_thread_start(thread);
    daxo_run();
}

std::filesystem::path make_state_folder() {
    std::string pattern = std::filesystem::temp_directory_path() / "zelpora-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    state_owner = getpid();
    return pattern;
}

[[noreturn]] void run_device() {
    // A write to a peer that has gone then returns an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    the_device = new sim::Device({.state = make_state_folder(), .any_ports = true, .entry = boot});
    sim::Machine& machine = the_device->machine;
    machine.console.listen([](std::string_view text) {
        console_text += text;
        fwrite(text.data(), 1, text.size(), stderr);
    });

    // Runs on the device's clock, so a slow host does not trip it. It tells a halted core and lost
    // power apart from a case that merely never ends.
    watchdog = new sim::Timer(machine.clock, [&machine] {
        if (machine.core.state() == sim::Core::State::Halted) give_up("The device has halted.");
        give_up(machine.powered() ? "The case hangs." : "The device has lost its power.");
    });
    allow_device_time(10min);
    setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);

    follow_real_time(false);
    the_device->runner.run();
    // A finished case leaves from run_tests(), so a runner that returns counts as a failure.
    finish(kExitFailure);
}

}  // namespace

sim::Device& device() {
    return *the_device;
}

void start_system() {
    // The temporary Thread is joined at the end of this statement, so the call returns only after
    // pellarn_init() has. A second call in the same boot does nothing.
    if (!std::exchange(system_started, true))
        Thread(pellarn_init, DaxoThreadPriorityInit, "driver");
}

void start_system_at_rest() {
    start_system();
    EXPECT_TRUE(wait_for_console("[UsbGlue] \x1b[0mMounted"));
    EXPECT_TRUE(wait_for_console("[Power] \x1b[0mPD Capabilities"));
    // Ends when two readings 300 ms apart agree: 50000, 48000, 48000 stops at the third. Starting
    // from 0 forces at least one such pause.
    for (size_t free = 0; free != memmgr_get_free_heap(); daxo_delay_ms(300)) {
        free = memmgr_get_free_heap();
    }
}

void start_service(std::string_view appid) {
    const std::span services{PELLARN_SERVICES, PELLARN_SERVICES_COUNT};
    const auto service = std::ranges::find(services, appid, &PellarnInternalApplication::appid);
    if (service == services.end()) give_up("No service has that application id.");
    run_service(*service);
}

const std::string& console() {
    return console_text;
}

bool wait_until(const std::function<bool()>& condition, daxo::Milliseconds limit) {
    const uint32_t start = daxo_get_tick();
    while (!condition()) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ticks. The condition is tested first, so it gets one try even with a limit of 0.
        if (daxo_get_tick() - start >= limit.count()) return false;
        daxo_delay_tick(1);
    }
    return true;
}

bool span_given_back(daxo::Milliseconds limit) {
    memmgr_heap_span_end();
    if (wait_until([] { return memmgr_heap_span_held() == 0; }, limit)) return true;
    printf("%zu bytes of the span are still held\n", memmgr_heap_span_held());
    return false;
}

bool wait_for_console(std::string_view text, daxo::Milliseconds limit) {
    return wait_until([text] { return console_text.find(text) != std::string::npos; }, limit);
}

void allow_device_time(std::chrono::seconds limit) {
    watchdog->start(limit);
}

void after_reset(std::function<void()> rest) {
    expected_resets = device().machine.resets() + 1;
    rest_of_case = std::move(rest);
}

void follow_real_time(bool follow) {
    device().runner.set_pace(follow ? sim::Runner::Pace::RealTime : sim::Runner::Pace::FullSpeed);
}

void set_reset_entry(void (*entry)()) {
    next_entry = entry;
}

// `body_` is declared before `thread_`, so it is ready before the thread starts and is destroyed
// only after it. Priority and app id are set before the start, so the body never runs without
// them.
Thread::Thread(std::function<void()> body, DaxoThreadPriority priority, const char* appid)
    : body_(std::move(body)) {
    daxo_thread_set_priority(thread_, priority);
    daxo_thread_set_appid(thread_, appid);
    thread_.start();
}

}  // namespace test

// A container that the firmware filled may be destroyed by code that was inlined into a case.
[[gnu::noinline]] void* operator new(size_t size) {
    return malloc(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size);
}

void operator delete(void* block) noexcept {
    const CpuMemory heap = cpu_heap_memory();
    // An address below the heap wraps to a huge number, so one comparison checks both ends. With a
    // start of 0x20000000 and a size of 0x1000, 0x20000010 gives 0x10 and goes to vPortFree(),
    // while 0x1FFFFFF0 goes to free().
    const bool is_firmwares = uintptr_t(block) - uintptr_t(heap.start) < heap.size;
    is_firmwares ? vPortFree(block) : free(block);
}

void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}

int main(int count, char** words) {
    testing::InitGoogleTest(&count, words);
    // Listing runs no case, so it needs no device.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    test::run_device();
}
