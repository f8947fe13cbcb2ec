// The About app's pages, as texts with the labels' inline colours.
#include "applications/settings/about/about.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "applications/services/device_name/device_name.h"
#include "lib/daxo/record.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/harness/kernel.h"

namespace {

std::string general_text() {
    const daxo::String text;
    about::about_general_text(text);
    // Returned as a copy, since the text it points to goes with the local String.
    return text.c_str();
}

// The uptime is passed in, so a case can show 60 days without waiting for them.
std::string firmware_text(uint64_t uptime_ms) {
    const daxo::String text;
    about::about_firmware_text(text, uptime_ms);
    return text.c_str();
}

TEST(About, GeneralShowsTheNameOnceEscapedTheSerialOnTwoLinesAndTheUsbAddress) {
    test::start_system();
    ASSERT_EQ(device_name_set(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}, "Desk #1"),
              DeviceNameErrorNone);

    std::string serial;
    for (size_t i = 0; i < daxo_hal_version_uid_size(); ++i) {
        // Two hex digits and the terminator; a smaller buffer would lose the second digit.
        char byte[3];
        snprintf(byte, sizeof byte, "%02x", daxo_hal_version_uid()[i]);
        // The line breaks before the tenth byte, so the first line has 18 digits.
        serial += (i == 9 ? "\n" : "") + std::string{byte};
    }
    const uint8_t* mac = daxo_hal_version_get_usb_mac();
    char usb[18];
    snprintf(usb, sizeof usb, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);

    const std::string text = general_text();
    // Searching backwards from position 0 finds only a match at the very start, so this tests the
    // beginning of the text. In a label "#" starts a colour, so the one in the name has to be
    // doubled: "Desk #1" becomes "Desk ##1".
    EXPECT_EQ(text.rfind("#888888 Name:# Desk ##1\n#888888 Serial number:#\n" + serial + "\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("#888888 Mac address [USB]:#\n" + std::string{usb} + "\n"),
              std::string::npos)
        << text;
    // The displays must come last and without a line break after them.
    EXPECT_TRUE(text.ends_with("#888888 Front display:#\n72x16 (LED)\n"
                               "#888888 Back display:#\n160x80 (OLED)"))
        << text;
}

TEST(About, UptimeIsInWholeDaysHoursAndMinutesAlsoPastFortyNineDays) {
    constexpr uint64_t kMinute = 60'000;
    constexpr uint64_t kHour = 60 * kMinute;
    constexpr uint64_t kDay = 24 * kHour;
    // The 59'999 ms over three minutes are dropped, not rounded up. 60 days in milliseconds are
    // more than 32 bits can hold, so a narrower uptime would show fewer.
    for (const auto& [uptime, shown] : {
             std::pair{uint64_t{0}, "0d 00h 00m"},
             std::pair{kDay + 2 * kHour + 3 * kMinute + 59'999, "1d 02h 03m"},
             std::pair{60 * kDay + 23 * kHour, "60d 23h 00m"},
         }) {
        const std::string text = firmware_text(uptime);
        EXPECT_TRUE(text.ends_with("#888888 Uptime:# " + std::string{shown} + "\n")) << text;
    }
    // The page must show the same version that the web server accepts as its highest.
    EXPECT_NE(firmware_text(0).find("#888888 API version:# 27.15.0\n"), std::string::npos);
}

}  // namespace
