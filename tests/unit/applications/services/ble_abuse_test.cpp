// A phone that comes and goes in the middle of messages and replies, against both byte streams.
#include <gmock/gmock.h>

#include <random>

#include "applications/services/ble/ble.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"

namespace {

using namespace std::string_literals;
using Status = sim::BleChannel::Status;

sim::BleChannel& radio() {
    return test::device().radio.ble;
}

/// Random steps from a fixed seed, each followed by a random pause.
class Abuser {
public:
    explicit Abuser(Ble* ble) : ble_(ble) {}

    void run(size_t steps) {
        for (size_t step = 0; step < steps; ++step) {
            act(pick(12));
            daxo_delay_ms(pick(40));
        }
    }

    /// Ends all that is under way: no phone, no fault, the radio off, and time for the last
    /// replies.
    void settle() {
        radio().fault = {};
        radio().disconnect();
        daxo_delay_ms(5'000);
        EXPECT_TRUE(ble_stop(ble_));
        daxo_delay_ms(5'000);
        radio().take_notifications();
    }

private:
    uint32_t pick(uint32_t below) {
        return std::uniform_int_distribution<uint32_t>(0, below - 1)(rng_);
    }

    void act(uint32_t what) {
        switch (what) {
        case 0: radio().connect(); break;
        case 1: radio().disconnect(); break;
        case 2:
            radio().write("uart_rx",
                          std::string(kRequest).substr(0, 1 + pick(sizeof kRequest - 1)));
            break;
        case 3: radio().write("uart_rx", kRequest); break;
        case 4: radio().write("uart_cnt", pick(2) ? "\0\0\0\0"s : "\5\0\0\0"s); break;
        case 5: radio().fault = {.delay = 300ms, .count = pick(4)}; break;
        case 6: radio().fault = {}; break;
        case 7:
            if (pick(8) == 0) {
                pick(2) ? ble_stop(ble_) : ble_start(ble_);
            }
            break;
        case 8: brightness_control_set_manual_brightness(brightness_, 10 + pick(90)); break;
        case 9: radio().write("uart_rx", "\r\n\r\n"); break;
        default: radio().take_notifications(); break;
        }
    }

    static constexpr char kRequest[] = "GET /api/version HTTP/1.1\r\nConnection: close\r\n\r\n";

    Ble* ble_;
    daxo::Record<BrightnessControl> brightness_{RECORD_BRIGHTNESS_CONTROL};
    std::mt19937 rng_{14};
};

TEST(BleAbuse, APhoneThatComesAndGoesMidMessageCostsNothing) {
    test::allow_device_time(3600s);
    test::start_system();
    ASSERT_TRUE(test::wait_until([] { return radio().status() >= Status::Off; }));
    Ble* ble = daxo::Record<Ble>{RECORD_BLE};
    ASSERT_TRUE(ble_start(ble));

    Abuser abuser{ble};
    // The first round may leave what the system keeps once it has needed it, the second nothing
    // that the third does not replace.
    for (int round = 0; round < 3; ++round) {
        if (round == 1) memmgr_heap_span_begin();
        if (round == 2) memmgr_heap_span_end();
        ASSERT_TRUE(ble_start(ble));
        abuser.run(round == 0 ? 1000 : 4500);
        abuser.settle();
    }
    EXPECT_TRUE(test::span_given_back());
    ASSERT_TRUE(ble_start(ble));

    // Both streams still work.
    ASSERT_TRUE(radio().connect());
    EXPECT_TRUE(test::wait_until([] {
        const auto notifications = radio().take_notifications();
        return std::ranges::any_of(notifications,
                                   [](const auto& n) { return n.name == "hm10_tx"; });
    }));
    // After the phone has abandoned what it left half-written.
    ASSERT_TRUE(radio().write("uart_cnt", "\0\0\0\0"s));
    EXPECT_TRUE(test::wait_until([] {
        const auto notifications = radio().take_notifications();
        return std::ranges::any_of(notifications,
                                   [](const auto& n) { return n.name == "uart_cnt"; });
    }));
    ASSERT_TRUE(radio().write("uart_rx", "GET /api/version HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(test::wait_until([] {
        const auto notifications = radio().take_notifications();
        return std::ranges::any_of(notifications, [](const auto& n) {
            return n.name == "uart_tx" && n.value.starts_with("HTTP/1.1 200");
        });
    }));
}

}  // namespace
