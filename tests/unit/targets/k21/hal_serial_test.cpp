/*
 * Drives the serial HAL on the simulated chip and judges it by registers, simulated time, console
 * text and the bytes on the wire. The first two cases work on the log's USART6. The others share a
 * fixture that acquires and initialises USART1, plays its far end through `peer` and gathers in
 * `sent` what the port transmits. A port is acquired, then initialised, then configured, and its
 * handle is of no more use once released.
 */
#include <gmock/gmock.h>

#include <random>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

sim::Time now() {
    return test::device().machine.clock.now();
}

TEST(HalSerialControl, LendsTheLogPortAndTakesItBack) {
    DAXO_LOG_I("Test", "before");
    DaxoHalSerialHandle* handle = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart6);
    ASSERT_TRUE(handle);
    EXPECT_EQ(daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart6), nullptr);
    EXPECT_TRUE(daxo_hal_serial_control_is_in_use(DaxoHalSerialIdUsart6));
    // Checked without waiting: acquiring the port has already let out what was logged before it.
    EXPECT_THAT(test::console(), testing::EndsWith("before\r\n"));
    DAXO_LOG_I("Test", "lent");

    daxo_hal_serial_control_release(handle);
    daxo_log_puts("");
    DAXO_LOG_I("Test", "after");
    EXPECT_TRUE(test::wait_for_console("after\r\n"));
    // A line logged while the port is lent is dropped, not queued, or it would have come out ahead
    // of "after".
    EXPECT_THAT(test::console(), Not(HasSubstr("lent")));
    EXPECT_NEAR(test::device().chip.usart6.baud_rate(), 230'400, 200);
    EXPECT_DEATH(daxo_hal_serial_control_release(handle), "daxo_assert failed");
}

TEST(HalSerialControl, ChangesTheLogsRateOrTurnsItOff) {
    EXPECT_DEATH(daxo_hal_serial_control_set_logging_config(DaxoHalSerialIdUsart6, 9599),
                 "daxo_check failed");
    // DaxoHalSerialIdMax stands for no port, so the log stays silent until the next call gives it
    // one again.
    daxo_hal_serial_control_set_logging_config(DaxoHalSerialIdMax, 230'400);
    DAXO_LOG_I("Test", "off");
    daxo_hal_serial_control_set_logging_config(DaxoHalSerialIdUsart6, 9600);

    const sim::Time start = now();
    // 94 dots and the line end are 96 bytes of 10 bits each: 960 bits, or 100 ms at 9600 baud.
    daxo_log_puts((std::string(94, '.') + "\r\n").c_str());
    EXPECT_TRUE(test::wait_for_console(".\r\n"));
    EXPECT_NEAR((now() - start) / 1ms, 100, 1);
    EXPECT_THAT(test::console(), Not(HasSubstr("off")));
}

/// The link's port, with the case as its peer.
struct HalSerial : testing::Test {
    // The members are initialised before this body runs, so the port is already acquired when it
    // is set up here.
    HalSerial() {
        peer.set_peer({});
        daxo_hal_serial_init(port, 115'200);
    }

    void collect(DaxoHalSerialHandle*, DaxoHalSerialRxEvent event) {
        events.push_back(event);
        while (daxo_hal_serial_rx_available(port)) received.push_back(daxo_hal_serial_rx(port));
    }

    sim::Usart& peer = test::device().chip.usart1;
    sim::Pin& cts = test::device().chip.gpio.pin(GPIOB, 4);
    DaxoHalSerialHandle* port = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart1);
    Bytes sent;
    Bytes received;
    std::vector<unsigned> events;
    // Declared after `sent`, so it is destroyed before the vector that it writes to.
    const sim::Listening transmitted = peer.transmitted.listen_scoped(
        [this](auto bytes) { sent.insert(sent.end(), bytes.begin(), bytes.end()); });
};

// The rows fit a 160 MHz clock and a 16-bit divider, with the smallest prescaler that makes the
// divider fit. For 2400 baud 160 MHz would need 66667, so prescaler code 1 halves the clock and
// 33333 fits. For 11.25 Mbaud the divider would fall below 16, so the port samples 8 times a bit:
// 320 MHz / 28, where BRR holds 28 (0x1C) as 0x16, its low four bits shifted right by one.
TEST_F(HalSerial, ChoosesDividersForEachRate) {
    const struct {
        uint32_t asked, prescaler, divider, real;
    } rates[] = {
        {11'250'000, 0, 0x16, 11'428'571},
        {10'000'000, 0, 16, 10'000'000},
        {9600, 0, 16667, 9599},
        {2400, 1, 33333, 2400},
        {300, 5, 53333, 300},
        {10, 11, 62500, 10},
    };
    for (const auto& [asked, prescaler, divider, real] : rates) {
        daxo_hal_serial_set_baud_rate(port, asked);
        EXPECT_EQ(USART1->PRESC.read(), prescaler) << asked;
        EXPECT_EQ(USART1->BRR.read(), divider) << asked;
        EXPECT_EQ(daxo_hal_serial_get_baud_rate(port), real);
    }
    // Even the largest prescaler, 256, leaves 625 kHz, and 625000 / 9 is 69444, more than the
    // divider's 16 bits hold.
    EXPECT_DEATH(daxo_hal_serial_set_baud_rate(port, 9), "daxo_check failed");
}

TEST_F(HalSerial, TheFrameFormatSetsThePace) {
    daxo_hal_serial_set_transfer_direction(port, DaxoHalSerialDirectionTx);
    // The parity bit is the ninth data bit, so a frame is 1 start, 9 data and 2 stop bits. 960
    // frames of 12 bits at 115200 baud take 100 ms.
    daxo_hal_serial_set_config(port, DaxoHalSerialConfigDataBits9, DaxoHalSerialConfigParityEven,
                               DaxoHalSerialConfigStopBits_2);
    const Bytes text(960, 'x');
    const sim::Time start = now();
    EXPECT_EQ(daxo_hal_serial_tx(port, text.data(), text.size(), DaxoWaitForever), text.size());
    EXPECT_TRUE(daxo_hal_serial_tx_wait_complete(port, 10));
    EXPECT_NEAR((now() - start) / 1us, 100'000, 300);  // 12 bits each
    EXPECT_EQ(sent, text);
}

TEST_F(HalSerial, TimesOutWhileThePeerHoldsCts) {
    daxo_hal_serial_set_hw_flow_control(port, DaxoHalSerialHwFlowControlRtsCts);
    // CTS is active low: a high level forbids the port to send.
    cts.drive(true);
    const Bytes text(20, 'x');
    EXPECT_EQ(daxo_hal_serial_tx(port, text.data(), text.size(), 0), 0u);
    // The result counts the bytes that the port took before the time ran out, not those on the
    // wire. They stay in the port and leave once CTS falls, which is why `sent` ends up exactly
    // `written` long.
    const size_t written = daxo_hal_serial_tx(port, text.data(), text.size(), 5);
    EXPECT_LT(written, text.size());
    EXPECT_FALSE(daxo_hal_serial_tx_wait_complete(port, 5));
    EXPECT_TRUE(daxo_hal_serial_get_pin_state(port, DaxoHalSerialPinCts));

    cts.drive(false);
    EXPECT_TRUE(daxo_hal_serial_tx_wait_complete(port, 5));
    EXPECT_EQ(sent.size(), written);
}

TEST_F(HalSerial, ReportsBytesAndLineErrorsByInterrupt) {
    daxo_hal_serial_set_rx_callback(port, daxo::thunk<&HalSerial::collect>, this);
    const auto arrived = [&] { return test::wait_until([&] { return peer.backlog() == 0; }); };
    peer.send(Bytes(10, 1));
    ASSERT_TRUE(arrived());
    // Ten bytes came while nobody read, and the port kept eight. The first event reports those
    // together with the loss; the second brings the byte 2 with the framing and noise errors set
    // just before it.
    daxo_hal_serial_async_rx_start(port, true);
    peer.disturb(USART_ISR_FE | USART_ISR_NE);
    peer.send(Bytes{2});
    ASSERT_TRUE(test::wait_until([&] { return events.size() >= 2; }));
    daxo_hal_serial_async_rx_stop(port);
    // Sent after the stop, so it raises no event and waits in the port until
    // daxo_hal_serial_clear() discards it.
    peer.send(Bytes{3});
    ASSERT_TRUE(arrived());

    EXPECT_THAT(events, ElementsAre(1 | 32, 1 | 12));
    EXPECT_EQ(received, (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 2}));
    daxo_hal_serial_clear(port, DaxoHalSerialDirectionRx);
    EXPECT_FALSE(daxo_hal_serial_rx_available(port));
}

TEST_F(HalSerial, AutoBaudRateSucceedsOnlyWithAMeasurement) {
    const auto measure = [&](const Bytes& bytes) {
        peer.send(bytes);
        return daxo_hal_serial_set_auto_baud_rate(port, DaxoHalSerialAutoBaudRateMode0x55Frame, 3);
    };
    peer.set_peer({.baud_rate = 40'000});
    EXPECT_FALSE(measure({}));
    EXPECT_FALSE(measure({0x00}));
    // 0x55 alternates its bits and so gives an edge at each one, while 0x00 has none between its
    // start and stop bits. The frame takes 0.25 ms at 40000 baud, well within the 3 ms allowed.
    EXPECT_TRUE(measure({0x55}));
    EXPECT_EQ(daxo_hal_serial_get_baud_rate(port), 40'000u);
    // An earlier success must not count for a new call that hears nothing.
    EXPECT_FALSE(measure({}));
}

TEST_F(HalSerial, AutoBaudRateLetsLowerThreadsRunWhileItWaits) {
    static bool ran;
    ran = false;
    const auto note = [](void*) -> int32_t {
        ran = true;
        return 0;
    };
    // Were this thread not above the new one, `ran` could become true even if the wait kept the
    // processor busy.
    ASSERT_GT(daxo_thread_get_current_priority(), DaxoThreadPriorityLow);
    daxo::start_detached("Below", 1024, note, nullptr, DaxoThreadPriorityLow);
    const sim::Time start = now();
    EXPECT_FALSE(
        daxo_hal_serial_set_auto_baud_rate(port, DaxoHalSerialAutoBaudRateMode0x55Frame, 50));
    EXPECT_TRUE(ran);
    EXPECT_NEAR((now() - start) / 1ms, 50, 2);
}

TEST_F(HalSerial, EchoesFramesByDmaAtTheLinksRateAndLosesNoneToASlowReader) {
    constexpr size_t kFrame = 1024;
    constexpr size_t kFrames = 100;
    daxo_hal_serial_set_baud_rate(port, 11'250'000);
    daxo_hal_serial_set_hw_flow_control(port, DaxoHalSerialHwFlowControlRtsCts);
    peer.set_peer({.baud_rate = 11'250'000, .obeys_rts = true});
    cts.drive(false);

    daxo::Semaphore frame_in;
    // Starts available, as no earlier transmission has to end before the first frame goes out.
    daxo::Semaphore frame_out{1, 1};
    const auto release = [](DaxoHalSerialHandle*, auto, void* semaphore) {
        EXPECT_TRUE(static_cast<daxo::Semaphore*>(semaphore)->release());
    };
    daxo_hal_serial_set_rx_callback(port, release, &frame_in);
    daxo_hal_serial_set_tx_callback(port, release, &frame_out);
    daxo_hal_serial_dma_init(port);

    Bytes stream(kFrame * kFrames);
    std::ranges::generate(stream, std::minstd_rand());
    peer.send(stream);
    daxo_delay_ms(10);  // A reader that comes late, whom the peer waits for.

    static uint8_t frames[kFrames][kFrame];
    const sim::Time start = now();
    for (uint8_t* frame : frames) {
        daxo_hal_serial_dma_rx_start(port, frame, kFrame);
        // Waits for this frame to be in and the previous one to be out. Reception of the next
        // frame then overlaps the transmission of this one, which the time limit below depends on.
        ASSERT_TRUE(frame_in.acquire(2ms) && frame_out.acquire(2ms));
        daxo_hal_serial_dma_tx(port, frame, kFrame);
    }
    ASSERT_TRUE(frame_out.acquire(2ms));
    EXPECT_EQ(sent, stream);
    // 102400 bytes of 10 bits take 91 ms at the peer's rate. The upper limit, a million bytes a
    // second, is 102.4 ms, which leaves some 11 ms for all the handling between frames.
    EXPECT_GT(now() - start, sim::duration_of(stream.size() * 10, 11'250'000));
    EXPECT_LT(now() - start, sim::duration_of(stream.size(), 1'000'000));
}

TEST_F(HalSerial, MisuseStopsTheSystem) {
    // EXPECT_DEATH runs its statement in a child process, so the port is still intact for the
    // checks that follow.
    EXPECT_DEATH(daxo_hal_serial_init(port, 9600), "daxo_check failed");
    EXPECT_DEATH(daxo_hal_serial_tx_wait_complete(port, DaxoWaitForever), "CRASH");
    EXPECT_DEATH(daxo_hal_serial_suspend(nullptr), "Serial: handle is NULL");
    daxo_hal_serial_control_release(port);
    EXPECT_DEATH(daxo_hal_serial_suspend(port), "Serial: handle is not initialized");
}

}  // namespace
