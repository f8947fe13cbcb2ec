#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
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

TEST(StatusBar, FollowsTheVolumeAndWifi) {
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
}

}  // namespace
