/*
 * Checks the status bar by its pixels: the case changes volume, Wi-Fi and Bluetooth through their
 * services and compares a strip of the simulated back display with earlier copies of it. The
 * display follows some time after a call, so the helpers wait for a difference or for a known
 * picture. Each change is undone before the next, because all of them are measured against the
 * same first picture.
 */
#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
#include "applications/services/ble/ble.h"
#include "sim/device.h"
#include "tests/unit/harness/wifi.h"

namespace {

/// The last 12 columns of the back display, above the battery.
std::vector<uint8_t> icons() {
    const auto picture = test::device().board.oled.picture();
    std::vector<uint8_t> column;
    for (int y = 0; y < 50; ++y) {
        // The picture is stored row by row, so this points one past the end of row y. Fifty rows
        // of 12 pixels give 600 values.
        const auto row_end = picture.begin() + (y + 1) * sim::Oled::kWidth;
        column.insert(column.end(), row_end - 12, row_end);
    }
    return column;
}

/// Waits until the icons differ from `before`, and gives them.
std::vector<uint8_t> icons_unlike(const std::vector<uint8_t>& before) {
    EXPECT_TRUE(test::wait_until([&] { return icons() != before; })) << "the icons stay";
    return icons();
}

bool icons_come_back_to(const std::vector<uint8_t>& icons_before) {
    return test::wait_until([&] { return icons() == icons_before; });
}

TEST(StatusBar, FollowsTheVolumeWifiAndBluetooth) {
    Wifi* wifi = test::start_wifi();
    const daxo::Record<StatusBar> status_bar{RECORD_STATUS_BAR};
    const daxo::Record<Audio> audio{RECORD_AUDIO};
    const auto at_first = test::settled(icons);

    audio_set_volume(audio, 0);
    icons_unlike(at_first);
    // The smallest volume step above zero already restores the first picture, so the strip tells
    // silence from sound but not one level from another.
    audio_set_volume(audio, 0.01f);
    EXPECT_TRUE(icons_come_back_to(at_first));

    ASSERT_EQ(wifi_connect(wifi, &test::kWorkshop, &test::kDhcp), WifiStatusOk);
    icons_unlike(at_first);
    wifi_disconnect(wifi);
    EXPECT_TRUE(icons_come_back_to(at_first));

    const daxo::Record<Ble> ble{RECORD_BLE};
    ASSERT_TRUE(ble_start(ble));
    const auto advertising = icons_unlike(at_first);
    ASSERT_TRUE(test::device().radio.ble.connect());
    const auto connected = icons_unlike(advertising);
    // Advertising and connected must differ from each other and also from the idle picture.
    EXPECT_NE(connected, at_first);
    ASSERT_TRUE(ble_stop(ble));
    EXPECT_TRUE(icons_come_back_to(at_first)) << "an idle radio shows no icon";
}

}  // namespace
