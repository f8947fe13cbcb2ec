/*
 * Tests the Wi-Fi service against a simulated radio, access points and DHCP server, through joins,
 * lost networks, silent or damaged answers and a reboot, and then the address formatting. The
 * fixture starts the service; a case changes the simulated network or sets a fault on the radio,
 * makes a call, and compares its status with the state, the network interface and the settings
 * file. The faults stay set until a case clears them, so their place before or after a connect
 * matters.
 */
#include "tests/unit/harness/wifi.h"

#include <gmock/gmock.h>
#include <lwip/netif.h>

#include <functional>
#include <random>

#include "applications/services/device_name/device_name.h"
#include "applications/services/network/network.h"
#include "applications/services/power/power.h"
#include "applications/services/wifi/wifi_format.h"
#include "sim/device.h"
#include "tests/unit/harness/json_files.h"

namespace {

using test::kDhcp;
using test::kWorkshop;
using testing::HasSubstr;

constexpr char kSettingsFile[] = "/ext/apps_data/wifi/settings.json";
constexpr WifiIpConfig kStatic{WifiIpManagementStatic,
                               WifiIpTypeV4,
                               {{10, 0, 2, 15}, {10, 0, 2, 2}, {255, 255, 0, 0}, {10, 0, 2, 9}}};

// Opens the record by itself instead of using the fixture's pointer, so it also works after a
// reset and outside the fixture.
WifiInfo info() {
    WifiInfo info;
    wifi_get_info(daxo::Record<Wifi>{RECORD_WIFI}, &info);
    return info;
}

bool reaches(WifiState state, daxo::Milliseconds limit = 10s) {
    return test::wait_until([=] { return info().state == state; }, limit);
}

std::string addresses() {
    const WifiIpv4Settings ip = info().ip_config.ip4;
    std::string all;
    for (const WifiIpv4& address : {ip.address, ip.gateway, ip.mask, ip.dns}) {
        // Room for the longest address, 15 characters, and the terminator.
        char text[16];
        wifi_format_ipv4(&address, text, sizeof text);
        all += (all.empty() ? "" : " ") + std::string(text);
    }
    return all;
}

bool interface_is_up() {
    // The interface belongs to lwIP's core, so the lock is held until its flag has been read.
    const NetworkCoreLock lock;
    return netif_is_up(network_find_netif(NetworkNetifWifi));
}

class WifiService : public testing::Test {
protected:
    WifiStatus connect(const WifiCredentials& credentials = kWorkshop,
                       const WifiIpConfig& ip_config = kDhcp) {
        return wifi_connect(wifi_, &credentials, &ip_config);
    }

    // The room must not exceed the 40 entries of found_.
    WifiStatus scan(uint8_t room = 40) { return wifi_scan(wifi_, found_, &count_, room); }

    sim::Radio& radio_ = test::device().radio;
    sim::WifiNetwork& air_ = test::device().wifi_network;
    // Members are initialized in the order of their declaration, so the access point is in place
    // before the service starts.
    sim::AccessPoint& workshop_ = air_.access_points["Workshop"];
    Wifi* wifi_ = test::start_wifi();
    WifiScanResult found_[40]{};
    uint8_t count_ = 0;
};

TEST_F(WifiService, ScansJoinsAndRejoinsAfterAReboot) {
    // With Workshop there are 31 networks in the air, more than the 20 that the first scan has
    // room for.
    for (int i = 0; i < 30; ++i) air_.access_points["Far " + std::to_string(i)].rssi = -80;
    ASSERT_EQ(scan(20), WifiStatusOk);
    EXPECT_EQ(count_, 20);
    // The entry after the last one allowed must be untouched.
    EXPECT_STREQ(found_[20].ssid, "");
    EXPECT_STREQ(found_[0].ssid, "Workshop");
    EXPECT_EQ(found_[0].security_mode, WifiSecurityModeWpa2);
    // A scan gives the strength without its sign, while the info of a connection gives -50.
    EXPECT_EQ(found_[0].rssi, 50);
    EXPECT_EQ(wifi_disconnect(wifi_), WifiStatusAlreadyDisconnected);

    ASSERT_EQ(connect(), WifiStatusOk);
    EXPECT_EQ(addresses(), "10.0.2.15 10.0.2.2 255.255.255.0 10.0.2.3");
    EXPECT_EQ(info().rssi, -50);
    EXPECT_EQ(info().channel, 6);
    // While connected, the service refuses to scan, to connect again and to forget the network.
    EXPECT_EQ(scan(), WifiStatusScanNotPossible);
    EXPECT_EQ(connect(), WifiStatusAlreadyConnected);
    EXPECT_EQ(wifi_forget(wifi_), WifiStatusError);

    // The checks for the time after the reboot have to be handed over before it is asked for.
    test::after_reset([] {
        // The console still holds the output from before the reset, which shows that the reboot
        // left the network first.
        EXPECT_THAT(test::console(), HasSubstr("Disconnecting"));
        test::start_system();
        ASSERT_TRUE(reaches(WifiStateConnected));
        EXPECT_STREQ(info().ssid, "Workshop");

        const daxo::Record<Wifi> wifi{RECORD_WIFI};
        EXPECT_EQ(wifi_disconnect(wifi), WifiStatusOk);
        EXPECT_STREQ(info().ssid, "");
        EXPECT_EQ(info().rssi, -99);
        EXPECT_EQ(wifi_forget(wifi), WifiStatusOk);
        EXPECT_THAT(test::read_json(kSettingsFile), HasSubstr("'ssid':'','passphrase':''"));
    });
    power_reboot(daxo::Record<Power>{RECORD_POWER}, PowerRebootNormal);
    // The reboot comes during this wait; without it the case could end before.
    daxo_delay_ms(10'000);
}

TEST_F(WifiService, SavesAStaticConfigurationWithoutItsDnsServer) {
    ASSERT_EQ(connect(kWorkshop, kStatic), WifiStatusOk);
    EXPECT_EQ(addresses(), "10.0.2.15 10.0.2.2 255.255.0.0 10.0.2.9");
    EXPECT_EQ(info().ip_config.mgmt, WifiIpManagementStatic);
    EXPECT_EQ(test::read_json(kSettingsFile),
              "{'version':1,'values':{'credentials':{'ssid':'Workshop','passphrase':'workshop-wifi'"
              ",'security':'wpa2'},'ip_config':{'management':'static','type':'v4','ipv4':{'address'"
              ":'10.0.2.15','mask':'255.255.0.0','gateway':'10.0.2.2'},'ipv6':{'local':'not "
              "implemented','global':'not implemented','gateway':'not implemented'}}}}");

    wifi_disconnect(wifi_);
    EXPECT_EQ(connect(), WifiStatusOk) << "a lease for the address that it had before";
    EXPECT_EQ(info().ip_config.mgmt, WifiIpManagementDynamic);
}

TEST_F(WifiService, SaysWhyAJoinFailedAndSavesNothing) {
    EXPECT_EQ(connect({"Elsewhere"}), WifiStatusAccessPointNotFound);
    EXPECT_EQ(connect({"Workshop", "wrong"}), WifiStatusAuthenticationFailed);
    // The name of the network that was tried last stays in the info, although the file gets none.
    EXPECT_STREQ(info().ssid, "Workshop");

    // The join itself works, but no address comes, so the call fails only after waiting about 30 s
    // for a lease.
    air_.dhcp = false;
    const uint32_t start = daxo_get_tick();
    EXPECT_EQ(connect(), WifiStatusConfigurationFailed);
    EXPECT_NEAR(daxo_get_tick() - start, 30'250, 100);
    EXPECT_EQ(info().state, WifiStateDisconnected);
    EXPECT_FALSE(interface_is_up());
    EXPECT_THAT(test::read_json(kSettingsFile), HasSubstr("'ssid':''"));

    air_.dhcp = true;
    EXPECT_EQ(connect(), WifiStatusOk);
}

TEST_F(WifiService, FollowsAnAccessPointThatComesAndGoes) {
    // Leaves the access point in range again, so the caller sees what the service makes of its
    // return. The assertion inside ends only this lambda, not the case.
    const auto lose_it_briefly = [&] {
        workshop_.in_range = false;
        ASSERT_TRUE(reaches(WifiStateReconnecting));
        EXPECT_STREQ(info().ssid, "Workshop");
        EXPECT_FALSE(interface_is_up());
        workshop_.in_range = true;
    };
    ASSERT_EQ(connect(), WifiStatusOk);
    lose_it_briefly();
    ASSERT_TRUE(reaches(WifiStateConnected));
    EXPECT_THAT(addresses(), testing::StartsWith("10.0.2.15 "));

    // The access point returns but gives no lease, so the service gives up reconnecting instead of
    // staying half connected.
    air_.dhcp = false;
    lose_it_briefly();
    ASSERT_TRUE(reaches(WifiStateDisconnected, 31s));

    ASSERT_EQ(connect(kWorkshop, kStatic), WifiStatusOk);
    // A changed passphrase ends in Disconnected and clears the name, while a network out of range
    // keeps its name during the reconnecting.
    workshop_.passphrase = "changed";
    ASSERT_TRUE(reaches(WifiStateDisconnected));
    EXPECT_STREQ(info().ssid, "");
}

TEST_F(WifiService, AnUnansweredRequestFailsInItsTimeAndTheNextIsServed) {
    struct Case {
        const char* name;
        bool is_connected_first;
        std::function<WifiStatus()> call;
        daxo::Milliseconds limit;
    };
    const Case cases[] = {
        {"scan", false, [&] { return scan(); }, 15s},
        {"connect", false, [&] { return connect(); }, 30s},
        {"disconnect", true, [&] { return wifi_disconnect(wifi_); }, 5s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connect needs answers, so it has to come before the radio falls silent.
        if (c.is_connected_first) {
            ASSERT_EQ(connect(), WifiStatusOk);
        }
        radio_.wifi.fault.silent = true;
        const uint64_t start_ms = daxo_get_uptime_ms();
        EXPECT_EQ(c.call(), WifiStatusTimeout);
        const uint64_t elapsed_ms = daxo_get_uptime_ms() - start_ms;
        // The call must use its whole limit and at most 100 ms more: a scan ends between 15'000
        // and 15'100 ms.
        EXPECT_GE(elapsed_ms, uint64_t(c.limit.count()));
        EXPECT_LT(elapsed_ms, uint64_t(c.limit.count()) + 100);
        // Whatever the radio did, the device is off the network, and says so.
        EXPECT_EQ(info().state, WifiStateDisconnected);
        EXPECT_FALSE(interface_is_up());

        radio_.wifi.fault.silent = false;
        // Shows that the request given up does not block the next one.
        EXPECT_EQ(scan(), WifiStatusOk);
    }
}

TEST_F(WifiService, AFailingLinkEndsTheWaitForAnAnswer) {
    radio_.wifi.fault.silent = true;
    // Stays empty as long as the other thread is waiting in its call.
    std::optional<WifiStatus> result;
    test::Thread caller([&] { result = connect(); });
    // Far below the 30 s limit of a connect, so an answer after this can only come from the
    // failing link.
    daxo_delay_ms(3'000);
    EXPECT_FALSE(result);

    radio_.link.bad_checks = 1;
    caller.join();
    EXPECT_EQ(result, WifiStatusError);
    EXPECT_EQ(scan(), WifiStatusScanNotPossible);
    EXPECT_EQ(info().state, WifiStateUnknown);
}

// Does without the fixture, whose members would have started the service before the fault is set.
TEST(WifiStart, ACallDuringTheStartIsServedAfterIt) {
    test::device().radio.wifi.fault = {.delay = 3s, .count = 1};
    test::start_system();
    // The channel is open but its first answer is 3 s late, so the scan falls into the middle of
    // the start.
    ASSERT_TRUE(test::wait_until([] { return test::device().radio.wifi.is_open(); }));
    WifiScanResult found;
    uint8_t count;
    EXPECT_EQ(wifi_scan(daxo::Record<Wifi>{RECORD_WIFI}, &found, &count, 1), WifiStatusOk);
}

TEST_F(WifiService, ARefusedDisconnectStillLeavesTheNetwork) {
    ASSERT_EQ(connect(), WifiStatusOk);
    // Damages byte 1 of the answer. The caller gets the error, yet the state and the interface
    // must show that the device has left.
    radio_.wifi.fault.bytes = {{1, 200}};
    EXPECT_EQ(wifi_disconnect(wifi_), WifiStatusError);
    EXPECT_EQ(info().state, WifiStateDisconnected);
    EXPECT_FALSE(interface_is_up());
}

TEST_F(WifiService, DoesNotTrustAScanAnswer) {
    // The reference is to the fault itself, so the loop below still changes what the radio will
    // send.
    auto& bytes = radio_.wifi.fault.bytes = {{1012, 255}};
    for (size_t at = 4; at < 40; ++at) bytes[at] = 'x';
    ASSERT_EQ(scan(), WifiStatusOk);
    EXPECT_EQ(count_, 28);
    // The 36 bytes of x run past the end of the name, which must be cut at 33 and still be
    // terminated.
    EXPECT_EQ(found_[0].ssid, std::string(33, 'x'));
    EXPECT_EQ(found_[0].security_mode, WifiSecurityModeUnsupported);
}

TEST_F(WifiService, SurvivesNoiseOnBothChannels) {
    ASSERT_EQ(connect(), WifiStatusOk);
    // The default seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random;
    for (int round = 0; round < 600; ++round) {
        // Every second message has 1016 bytes; the others have from 0 to 1019, so empty ones can
        // occur too.
        sim::Record noise(round % 2 ? 1016 : random() % 1020);
        std::ranges::generate(noise, std::ref(random));
        // Small values, to get past the checks of type and state.
        for (size_t at : {0, 1, 4}) {
            if (at < noise.size()) noise[at] %= at == 0 ? 8 : 3;
        }
        radio_.wifi.send(noise);
        // Byte 14 is written below, so the frame needs at least 15.
        if (noise.size() > 14) {
            // Makes an Ethernet frame that lwIP will look into: broadcast as its destination, then
            // type 0x0800 for IPv4 or, in every third round, 0x0806 for ARP. 0x45 is an IPv4
            // header of the usual 20 bytes.
            std::fill_n(noise.begin(), 6, 0xFF);
            noise[12] = 0x08;
            noise[13] = round % 3 ? 0x00 : 0x06;
            noise[14] = 0x45;
        }
        radio_.wifi_data.send(noise);
        daxo_delay_ms(3);
    }
    radio_.wifi_data.send({});
    // The noise may have changed the state, so the result does not matter here; only the connect
    // after it has to work.
    wifi_disconnect(wifi_);
    EXPECT_EQ(connect(), WifiStatusOk);
}

TEST_F(WifiService, TellsDhcpItsNameAndSendsAChainAsOneFrame) {
    // Static, so that the lambdas can use it without a capture. The frames are joined, and a
    // search finds bytes wherever they are.
    static std::string frames;
    const sim::Listening sent_frames = radio_.wifi_data.received.listen_scoped(
        [](sim::PacketView frame) { frames.append(frame.begin(), frame.end()); });
    const auto sent = [](std::string_view bytes) {
        return test::wait_until([=] { return frames.find(bytes) != frames.npos; });
    };
    ASSERT_EQ(connect(), WifiStatusOk);
    // DHCP option 12 is the host name, followed by its length: 7 for the first name, and 0x1C for
    // the 28 characters of the longer one.
    EXPECT_TRUE(sent("\x0C\x07Zelpora"));
    device_name_set(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}, "The longest of names");
    EXPECT_TRUE(sent("\x0C\x1CZelpora The longest of names"));

    const std::string frame = std::string(19, 'h') + std::string(1000, 't');
    // Two bytes of padding come before the 19 of the first part, and the frame is copied in behind
    // them. The radio must get the 1019 bytes without the padding and in one piece, though they
    // lie in two buffers.
    pbuf* chain = pbuf_alloc(PBUF_RAW, 2 + 19, PBUF_RAM);
    pbuf_cat(chain, pbuf_alloc(PBUF_RAW, 1000, PBUF_RAM));
    pbuf_take_at(chain, frame.data(), frame.size(), 2);
    {
        const NetworkCoreLock lock;
        netif* interface = network_find_netif(NetworkNetifWifi);
        EXPECT_EQ(interface->linkoutput(interface, chain), ERR_OK);
    }
    EXPECT_TRUE(sent(frame));
}

TEST(WifiFormat, WritesAddresses) {
    char text[40];
    const uint8_t bssid[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    wifi_format_bssid(bssid, text, sizeof text);
    EXPECT_STREQ(text, "0A:1B:2C:3D:4E:5F");
    // A size of 10 leaves nine characters and the terminator, so the text is cut after the third
    // byte.
    wifi_format_bssid(bssid, text, 10);
    EXPECT_STREQ(text, "0A:1B:2C:");

    const std::pair<std::array<uint16_t, 8>, const char*> cases[] = {
        {{}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{0xFE80, 0, 0, 0, 1, 0, 0, 0}, "fe80::1:0:0:0"},
        {{0x2001, 0xDB8, 0, 1, 0, 0, 0, 1}, "2001:db8:0:1::1"},
        {{1, 0, 3, 4, 5, 6, 7, 8}, "1:0:3:4:5:6:7:8"},
    };
    // The longest run of zeros becomes "::", and of two equally long runs the first, as in
    // fe80::1:0:0:0. A single zero is written out, as in 1:0:3:4:5:6:7:8.
    for (const auto& [groups, expected] : cases) {
        WifiIpv6 address;
        // The words are kept in network byte order, so the readable groups are swapped first.
        std::ranges::transform(groups, address.words, lwip_htons);
        wifi_format_ipv6(&address, text, sizeof text);
        EXPECT_STREQ(text, expected);
    }
}

}  // namespace
