/*
 * Checks how a device name becomes a host name, and that the device announces its services over
 * multicast DNS when they are added, when the name changes and when the network comes back. The
 * announcements are looked for as raw bytes in the frames that the simulated radio takes from the
 * device. In those bytes each label follows its own length, so "Late" appears as 4 and then the
 * four letters.
 */
#include "applications/services/discovery/discovery.h"

#include "applications/services/device_name/device_name.h"
#include "sim/device.h"
#include "tests/unit/harness/wifi.h"

namespace {

using namespace std::string_view_literals;

TEST(Discovery, MakesAHostNameOfAnyDeviceName) {
    // Letters are made small, digits stay, and spaces, signs and the bytes of non-ASCII letters
    // are dropped. When nothing is left, the default name is used.
    const std::pair<const char*, const char*> cases[] = {
        {"My Desk #2", "mydesk2"}, {"Büro", "bro"}, {"?! é", "zelpora"}};
    const daxo::String hostname;
    for (const auto& [name, expected] : cases) {
        discovery_device_name_to_hostname(name, hostname);
        EXPECT_EQ(hostname.view(), expected);
    }
}

// Appends the item for `index` and tells whether there is one. It writes for index 2 as well,
// where it returns false, so a caller must not use the text of the call that ends the list.
bool two_items(size_t index, DaxoString* out, void* value) {
    daxo_string_cat_printf(out, "k%zu=%s", index, static_cast<const char*>(value));
    return index < 2;
}

TEST(Discovery, AnnouncesServicesAndEachNewName) {
    static std::string frames;
    const sim::Listening sent_frames = test::device().radio.wifi_data.received.listen_scoped(
        [](sim::PacketView frame) { frames.append(frame.begin(), frame.end()); });
    // Starts from an empty record of frames, so that an earlier announcement cannot satisfy the
    // search. Waiting out the repeats afterwards keeps them from being taken for the answer to the
    // next change.
    const auto announces = [](std::string_view bytes) {
        frames.clear();
        const bool seen = test::wait_until([=] { return frames.find(bytes) != frames.npos; });
        daxo_delay_ms(30'000);  // The repeats.
        return seen;
    };
    static constexpr DiscoveryServiceInfo kEarly{"Early", "_early", two_items,
                                                 DiscoveryTransportTypeTcp, 81};
    static constexpr DiscoveryServiceInfo kLate{"Late", "_late", nullptr, DiscoveryTransportTypeUdp,
                                                82};
    static char value[] = "v";

    Wifi* wifi = test::start_wifi();
    const daxo::Record<Discovery> discovery{RECORD_DISCOVERY};
    // Added before there is a network, so it can only be announced once the connection is up.
    ASSERT_TRUE(discovery_add_service(discovery, &kEarly, value));
    ASSERT_EQ(wifi_connect(wifi, &test::kWorkshop, &test::kDhcp), WifiStatusOk);
    // Each of the two items takes one byte for its length and four for its text, together the ten
    // that the length field in front must give, written in octal as 12.
    EXPECT_TRUE(announces("\0\12\4k0=v\4k1=v"sv)) << "a TXT record of exactly ten bytes";

    ASSERT_TRUE(discovery_add_service(discovery, &kLate, nullptr));
    EXPECT_TRUE(announces("\4Late\5_late\4_udp"));

    device_name_set(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}, "Kitchen");
    EXPECT_TRUE(announces("\7kitchen\5local"));

    // Nothing but the connection changes here, so the announcement must come from the reconnect
    // itself, and with the new name.
    wifi_disconnect(wifi);
    wifi_connect(wifi, &test::kWorkshop, &test::kDhcp);
    EXPECT_TRUE(announces("\7kitchen\5local"));
}

}  // namespace
