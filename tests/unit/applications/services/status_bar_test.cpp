#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
#include "applications/services/ble/ble.h"
#include "sim/device.h"
#include "tests/unit/harness/wifi.h"

namespace {

/// The last 12 columns of the back display, above the battery.
std::vector<uint8_t> icons() {
    daxo_delay_ms(1000);
    const auto picture = test::device().board.oled.picture();
    std::vector<uint8_t> column;
    for (int y = 0; y < 50; ++y) {
        const auto row_end = picture.begin() + (y + 1) * sim::Oled::kWidth;
        column.insert(column.end(), row_end - 12, row_end);
    }
    return column;
}

TEST(StatusBar, FollowsTheVolumeWifiAndBluetooth) {
    Wifi* wifi = test::start_wifi();
    const daxo::Record<StatusBar> status_bar{RECORD_STATUS_BAR};
    const daxo::Record<Audio> audio{RECORD_AUDIO};
    const auto at_first = icons();

    audio_set_volume(audio, 0);
    EXPECT_NE(icons(), at_first);
    audio_set_volume(audio, 0.01f);
    EXPECT_EQ(icons(), at_first);

    ASSERT_EQ(wifi_connect(wifi, &test::kWorkshop, &test::kDhcp), WifiStatusOk);
    EXPECT_NE(icons(), at_first);
    wifi_disconnect(wifi);
    EXPECT_EQ(icons(), at_first);

    const daxo::Record<Ble> ble{RECORD_BLE};
    ASSERT_TRUE(ble_start(ble));
    const auto advertising = icons();
    EXPECT_NE(advertising, at_first);
    ASSERT_TRUE(test::device().radio.ble.connect());
    const auto connected = icons();
    EXPECT_NE(connected, advertising);
    EXPECT_NE(connected, at_first);
    ASSERT_TRUE(ble_stop(ble));
    EXPECT_EQ(icons(), at_first) << "an idle radio shows no icon";
}

}  // namespace
