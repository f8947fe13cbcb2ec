/*
 * Checks interrupt dispatch, fault reports and GPIO on the simulated core. Handlers are put into
 * slots, then triggered by setting an interrupt pending, by raising a line at a chosen time or by
 * driving a pin from outside. Most handlers just count their calls, and the cases compare that
 * count before and after a handler is removed, masked or disarmed. Fault cases end in a crash, so
 * they match the console text of a child process or go on after a simulated reboot.
 */
#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr auto kSlot = DaxoHalInterruptIdLPTIM1;

void count(void* counter) {
    ++*static_cast<int*>(counter);
}

TEST(HalInterrupt, CallsTheSlotsHandlerUntilItIsRemovedAndCountsItsTime) {
    int calls = 0;
    // Spins for a known time, so that the total of time spent in interrupts has something to show.
    const auto slow = [](void* counter) {
        count(counter);
        daxo_delay_us(100);
    };
    const uint32_t cycles = daxo_hal_interrupt_get_time_in_isr_total();
    daxo_hal_interrupt_set_isr(kSlot, slow, &calls);
    nvic_set_pending(IRQ_LPTIM1);
    // The total is in cycles, and 160 of them make a microsecond at 160 MHz. The handler alone
    // takes 100 us; the rest up to 150 is room for entry and exit.
    const uint32_t spent_us = (daxo_hal_interrupt_get_time_in_isr_total() - cycles) / 160;
    EXPECT_THAT(spent_us, testing::AllOf(testing::Ge(100u), testing::Lt(150u)));

    daxo_hal_interrupt_set_isr(kSlot, nullptr, nullptr);
    // A request raised while the slot is empty is not kept for later: the handler set afterwards
    // does not run for it, and the count stays 1.
    nvic_set_pending(IRQ_LPTIM1);
    daxo_hal_interrupt_set_isr(kSlot, count, &calls);
    EXPECT_EQ(calls, 1);
}

TEST(HalInterrupt, IsNoLaterForInterruptingALoopThatPolls) {
    sim::Machine& machine = test::device().machine;
    // Starts at a full second, so the check at the end also fails if the handler never runs.
    sim::Time raised{}, latency = 1s;
    sim::Timer peripheral{machine.clock, [&] {
                              raised = machine.clock.now();
                              // The line is a level and stays raised until the handler lowers it;
                              // without that the interrupt would be taken again and again.
                              machine.core.nvic.set_line(IRQ_LPTIM1, true);
                          }};
    const test::Interrupt interrupt{[&] {
        latency = machine.clock.now() - raised;
        machine.core.nvic.set_line(IRQ_LPTIM1, false);
    }};
    // Starting right after a tick keeps the next one, 1 ms later, out of the 800 us that are
    // polled. The line rises at 500 us, in the middle of the polling.
    daxo_delay_tick(1);
    peripheral.start(500us);
    daxo_delay_us(800);
    EXPECT_LT(latency / 1.0us, 1);
}

TEST(HalInterrupt, OnlyKamiSamaPassesACriticalSection) {
    int highest = 0;
    int kami_sama = 0;
    daxo_hal_interrupt_set_isr_ex(kSlot, DaxoHalInterruptPriorityHighest, count, &highest);
    daxo_hal_interrupt_set_isr_ex(DaxoHalInterruptIdLPTIM2, DaxoHalInterruptPriorityKamiSama, count,
                                  &kami_sama);
    {
        // Both interrupts are raised inside the section. The one of highest normal priority has to
        // wait, and runs as soon as the scope ends.
        daxo::CriticalSection critical;
        nvic_set_pending(IRQ_LPTIM1);
        nvic_set_pending(IRQ_LPTIM2);
        EXPECT_EQ(highest, 0);
        EXPECT_EQ(kami_sama, 1);
    }
    EXPECT_EQ(highest, 1);
}

TEST(HalInterrupt, MisuseStopsTheSystem) {
    // Enables the interrupt directly in the controller, past the call that sets a handler, so it
    // arrives at an empty slot.
    EXPECT_DEATH((nvic_enable(IRQ_USART3), nvic_set_pending(IRQ_USART3)),
                 "\\[ISR USART3\\] daxo_check failed");
    EXPECT_DEATH(daxo_hal_interrupt_set_isr_ex(kSlot, DaxoHalInterruptPriority{4}, count, nullptr),
                 "daxo_check failed");
    daxo_hal_interrupt_set_isr(kSlot, count, nullptr);
    // A taken slot has to be emptied with nullptr before it gets another handler. The null context
    // does no harm, as the handler is never called here.
    EXPECT_DEATH(daxo_hal_interrupt_set_isr(kSlot, count, nullptr), "daxo_check failed");
}

TEST(HalInterrupt, NamesExceptions) {
    // These are exception numbers, in which the 16 system exceptions come before the interrupts:
    // 27 is interrupt 11. Unused numbers such as 44, and those past the last interrupt, give
    // nullptr.
    const std::pair<uint8_t, const char*> names[] = {
        {0, nullptr}, {4, "MemMgmt"}, {27, "EXTI0"},  {44, nullptr},  {96, "GPDMA1_Channel8"},
        {111, "FPU"}, {122, "UCPD1"}, {147, "HSPI1"}, {148, nullptr},
    };
    for (const auto& [number, name] : names)
        EXPECT_STREQ(daxo_hal_interrupt_get_name(number), name);
}

TEST(HalFault, PrintsItsDiagnosisBeforeTheCrashReport) {
    // The texts are patterns for the output, from the diagnosis to the crash message. The address
    // is printed only if the status marks it as valid. A memory fault at 0x10 still counts as a
    // null pointer, while a bus fault does so at 0 but not at 4.
    const struct {
        CortexException fault;
        uint32_t status;
        uint32_t address;
        const char* text;
    } cases[] = {
        {CortexExceptionMemManage, SCB_CFSR_MSTKERR | SCB_CFSR_DACCVIOL | SCB_CFSR_MMARVALID, 0x10,
         "Mem fault:\r\n - stacking for exception entry\r\n - data access violation\r\n"
         " -- at 0x10\r\n -- NULL pointer dereference.*\\[ISR MemMgmt\\] MemManage"},
        {CortexExceptionBusFault, SCB_CFSR_PRECISERR | SCB_CFSR_BFARVALID, 4,
         "Bus fault:\r\n - precise data access\r\n -- at 0x4\r\n\033.*\\] BusFault"},
        {CortexExceptionBusFault, SCB_CFSR_BFARVALID, 0, " -- at 0x0\r\n -- NULL pointer"},
        {CortexExceptionUsageFault, SCB_CFSR_DIVBYZERO | SCB_CFSR_UNDEFINSTR, 0,
         "Usage fault\r\n - division by zero\r\n - undefined instruction\r\n.*\\] UsageFault"},
        {CortexExceptionHardFault, 0, 0, "\\[ISR HardFault\\] HardFault"},
    };
    for (const auto& [fault, status, address, text] : cases) {
        EXPECT_DEATH(test::device().machine.core.raise_fault(fault, status, address), text);
    }
}

int descend(int depth) {
    // The addition has to wait for the inner result, so each level needs its own stack frame.
    // Counting up from 0, the depth does not turn negative before the stack is used up.
    return depth < 0 ? 0 : descend(depth + 1) + depth;
}

TEST(HalFault, AStackOverflowEndsInAWholeReportAndAReboot) {
    // Must be registered before the overflow, since the checks run only after the reboot that it
    // causes.
    test::after_reset([] {
        EXPECT_THAT(test::console(),
                    testing::ContainsRegex("MPU fault, possibly stack overflow.*\\] MemManage.*"
                                           "heap watermark.*Rebooting system.\r\n\033\\[0m\r\n"));
    });
    test::Thread([] { descend(0); });
    // Reached only if the overflow did not reset the device.
    FAIL();
}

// Port E is not connected on the board.
constexpr GpioPin kPin{GPIOE, bit(9)};

TEST(HalGpio, DrivesAndReadsAPinInEachMode) {
    sim::Pin& pin = test::device().chip.gpio.pin(GPIOE, 9);
    daxo_hal_gpio_init(&kPin, GpioModeInput, GpioPullUp, GpioSpeedLow);
    EXPECT_TRUE(daxo_hal_gpio_read(&kPin));
    // Port E is index 4, counting from A as 0; the pull-up is also set in the power controller's
    // register for that port.
    EXPECT_EQ(PWR->port[4].PUCR.read(), bit(9));

    pin.drive(false);
    // The high level is written before the pin becomes an output. An open-drain output only lets
    // go of the line for it, so the low level driven from outside wins.
    daxo_hal_gpio_write(&kPin, true);
    daxo_hal_gpio_init_simple(&kPin, GpioModeOutputOpenDrain);
    EXPECT_FALSE(daxo_hal_gpio_read(&kPin));
    EXPECT_EQ(PWR->port[4].PUCR.read(), 0u);

    // With the outside driver gone, push-pull drives the high level written earlier, without
    // another write.
    pin.release();
    daxo_hal_gpio_init_simple(&kPin, GpioModeOutputPushPull);
    EXPECT_TRUE(pin.level());

    daxo_hal_gpio_init_ex(&kPin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedHigh,
                          GpioAltFn13SAI1);
    EXPECT_TRUE(pin.has_function(13));
}

TEST(HalGpio, CallsBackOnTheChosenEdgesWhileTheLineIsArmed) {
    sim::Pin& pin = test::device().chip.gpio.pin(GPIOE, 9);
    int calls = 0;
    // One rise and one fall, then a tick for the interrupts to run. The count is reset on return,
    // so the results do not add up.
    const auto calls_for_pulse = [&] {
        pin.drive(true);
        pin.drive(false);
        daxo_delay_tick(1);
        return std::exchange(calls, 0);
    };
    daxo_hal_gpio_init_simple(&kPin, GpioModeInterruptFall);
    daxo_hal_gpio_add_int_callback(&kPin, count, &calls);
    EXPECT_EQ(calls_for_pulse(), 1);
    daxo_hal_gpio_init_simple(&kPin, GpioModeInterruptRiseFall);
    EXPECT_EQ(calls_for_pulse(), 2);

    daxo_hal_gpio_disable_int_callback(&kPin);
    EXPECT_EQ(calls_for_pulse(), 0);
    daxo_hal_gpio_enable_int_callback(&kPin);

    // Pins with the same number share one interrupt line whatever their port. Setting up F9 as
    // analog must not disarm the line that E9 uses, and F9 cannot have a callback while E9's is in
    // place.
    constexpr GpioPin kSameLine{GPIOF, bit(9)};
    daxo_hal_gpio_init_simple(&kSameLine, GpioModeAnalog);
    EXPECT_EQ(calls_for_pulse(), 2);
    EXPECT_DEATH(daxo_hal_gpio_add_int_callback(&kSameLine, count, nullptr), "daxo_check failed");
    // Plain input mode disarms the line, although the callback was never removed.
    daxo_hal_gpio_init_simple(&kPin, GpioModeInput);
    EXPECT_EQ(calls_for_pulse(), 0);
}

TEST(HalGpio, RefusesWhatIsNoPinOrNoConfiguration) {
    // The value 3 has two bits set, so it names pins 0 and 1 together.
    constexpr GpioPin kTwoPins{GPIOE, 3};
    constexpr GpioPin kNoPort{{0x40000000}, 1};
    EXPECT_DEATH(daxo_hal_gpio_init_simple(&kTwoPins, GpioModeInput), "Invalid argument");
    EXPECT_DEATH(daxo_hal_gpio_init_simple(&kNoPort, GpioModeInput), "Invalid argument");
    EXPECT_DEATH(daxo_hal_gpio_init(&kPin, GpioModeInput, GpioPull{3}, GpioSpeedLow),
                 "Incorrect GpioPull");
    // An alternate function needs a function number, which only the extended call takes.
    EXPECT_DEATH(daxo_hal_gpio_init_simple(&kPin, GpioModeAltFunctionPushPull),
                 "daxo_check failed");
}

}  // namespace
