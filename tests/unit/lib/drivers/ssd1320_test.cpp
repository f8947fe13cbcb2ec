/*
 * Tests the display driver by what the simulated OLED shows and by the signals that reach it. Each
 * test starts from a freshly initialised display. Frames are checked in the simulated picture or
 * in the image served by the panel page, and sleep by the tearing pulses, the supply pin and the
 * bytes on SPI.
 */
#include "lib/drivers/ssd1320/ssd1320.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "sim/panel/panel.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::Each;

class Ssd1320 : public testing::Test {
protected:
    Ssd1320() { ssd1320_init(); }

    const sim::Oled& oled = test::device().board.oled;
};

TEST_F(Ssd1320, StartsBlackAndShowsEachFrameOnThePanelPage) {
    EXPECT_TRUE(oled.lit());
    EXPECT_THAT(oled.picture(), Each(0));

    // A byte holds two pixels, the low half first, and each grey is scaled by 17: 0xF1 gives 17
    // and 255. The 0x80 at the end gives 0 and then 136 at index 160 * 80 - 1 = 12799.
    uint8_t frame[SSD1320_FRAME_SIZE] = {0xF1};
    ssd1320_draw(frame);
    frame[SSD1320_FRAME_SIZE - 1] = 0x80;
    ssd1320_draw(frame);

    const test::HostFolder folder;
    folder.write("back.png", sim::Panel(test::device()).answer("GET", "/back.png").body);
    EXPECT_EQ(
        folder.run("/usr/bin/python3 -c 'from PIL import Image; i = Image.open(\"back.png\"); "
                   "print(i.size, {n: v for n, v in enumerate(i.tobytes()) if v})'"),
        "(160, 80) {0: 17, 1: 255, 12799: 136}\n");
}

TEST_F(Ssd1320, TakesContrastAndGreyTable) {
    EXPECT_EQ(oled.contrast(), 0x27);
    const SSD1320GrayscaleTable table = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 63}};
    ssd1320_set_grayscale_table(&table);
    ssd1320_set_contrast(0xAE);
    EXPECT_THAT(oled.grey_table(), testing::ElementsAreArray(table.data));
    EXPECT_EQ(oled.contrast(), 0xAE);
}

TEST_F(Ssd1320, SleepStopsPictureAndTearingPulseAndKeepsTheFrame) {
    static int pulses;
    daxo_hal_gpio_init_simple(&gpio_back_display_fr, GpioModeInterruptRise);
    daxo_hal_gpio_add_int_callback(
        &gpio_back_display_fr, [](void*) { ++pulses; }, nullptr);
    ssd1320_draw(std::vector<uint8_t>(SSD1320_FRAME_SIZE, 0xFF).data());
    daxo_delay_ms(1000);

    ssd1320_sleep_mode(true);
    daxo_delay_ms(1000);
    EXPECT_THAT(oled.picture(), Each(0));
    // All 60 pulses belong to the second before sleep; the second spent asleep adds none.
    EXPECT_EQ(pulses, 60);

    ssd1320_sleep_mode(false);
    EXPECT_THAT(oled.picture(), Each(255));
}

TEST_F(Ssd1320, SleepCutsTheSupplyBeforeItsCommandAndWakingRestoresItFirst) {
    static std::string order;
    // Both listeners append to one string, which shows the order of events across the pin and the
    // bus.
    const sim::Listening supply = test::device().chip.gpio.pin(GPIOC, 0).changed.listen_scoped(
        [](bool on) { order += on ? "supply on, " : "supply off, "; });
    const sim::Listening commands = test::device().chip.spi1.sent.listen_scoped(
        [](uint8_t byte) { order += std::to_string(byte) + ", "; });
    ssd1320_sleep_mode(true);
    ssd1320_sleep_mode(false);
    EXPECT_EQ(order, "supply off, 174, supply on, 175, ");
}

}  // namespace
