/*
 * Plays the computer at the other end of the USB cable and compares the device's descriptors,
 * vendor replies, DHCP answers and state with exact expectations. The fixture listens to the
 * frames the device sends, keeps the latest DHCP reply and counts the answers to its own ARP
 * probe. `dhcp()` sends such a probe behind its message, so the count tells when a missing reply
 * is final. SetUp returns once the link is up, so a test body can send at once.
 */
#include "applications/services/usb_network/usb_network.h"

#include <gmock/gmock.h>

#include "applications/services/storage/storage.h"
#include "applications/services/usb_network/settings.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/harness/kernel.h"

namespace {

using sim::Packet;

// Blanks may stand between bytes but not inside one: the search skips them, then two digits are
// read, so "0a 06" gives 10 and 6. Trailing blanks end the loop.
Packet bytes(std::string_view hex) {
    Packet packet;
    for (size_t at = 0; (at = hex.find_first_not_of(' ', at)) != hex.npos; at += 2) {
        packet.push_back(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
    }
    return packet;
}

Packet operator+(Packet packet, const Packet& more) {
    sim::append(packet, more);
    return packet;
}

// Widens each character to two bytes, low byte first, which is right for ASCII only: "Z" becomes
// 5a 00.
Packet utf16(std::string_view text) {
    Packet packet;
    for (char c : text) sim::append_little_endian(packet, c, 2);
    return packet;
}

/// Asks who has the device's address, as a client that has none yet; each is answered.
Packet arp_probe() {
    return bytes("ffffffffffff 020000000099 0806 0001 0800 06 04 0001"
                 "020000000099 00000000 000000000000 0a000414");
}

class UsbLink : public testing::Test {
protected:
    void SetUp() override {
        // Listening begins before the system starts, so that no early frame is missed.
        frames_ = host_.frame_received.listen_scoped([this](sim::PacketView frame) {
            // 34 is the UDP source port, behind 14 bytes of Ethernet and 20 of IP header, and the
            // payload follows the 8 UDP bytes at 42. In an ARP frame 12 is the frame type, 20 the
            // operation (2 is a reply) and 38 the target address.
            const bool is_dhcp = sim::big_endian(frame, 34, 2) == 67;
            if (is_dhcp) dhcp_reply_.assign(frame.begin() + 42, frame.end());
            // To the probe below, which alone comes from no address.
            const bool is_probes_answer = sim::big_endian(frame, 12, 2) == 0x0806 &&
                                          sim::big_endian(frame, 20, 2) == 2 &&
                                          sim::big_endian(frame, 38, 4) == 0;
            arp_replies_ += is_probes_answer;
        });
        test::start_system();
        ASSERT_TRUE(test::wait_until([&] { return host_.link() == sim::UsbHost::Link::Up; }));
    }

    /// None when the device stalls.
    std::optional<Packet> request(const sim::UsbRequest& request) {
        // The outer optional tells whether the callback has run, the inner one whether the device
        // sent data or stalled.
        std::optional<std::optional<Packet>> answer;
        host_.control(request, [&](std::optional<Packet> data) { answer.emplace(data); });
        EXPECT_TRUE(test::wait_until([&] { return answer.has_value(); }));
        return *answer;
    }

    std::optional<Packet> descriptor(uint16_t type_and_index) {
        // The high byte of the value is the descriptor type and the low byte its index: 0x0302
        // asks for string 2. 255 is the most the host will take.
        return request({0x80, 6, type_and_index, 0, 255});
    }

    /// Broadcasts a DHCP message, cut to `size`, and returns the reply; empty when there is none.
    Packet dhcp(uint8_t client, std::string_view options, size_t size = SIZE_MAX) {
        // The fixed part of the message is 236 bytes long and zero where nothing is set. The
        // hardware address takes bytes 28 to 33, so setting byte 33 gives each client its own, and
        // client 0 an address of all zeros.
        Packet message = bytes("01 01 06 00 12345678 0005 8000");
        message.resize(236);
        message[33] = client;
        message = message + bytes("63825363") + bytes(options);
        // `size` can only shorten. The lengths and the checksum below are computed after the cut,
        // so the frame around a truncated message stays well formed.
        message.resize(std::min(size, message.size()));

        const uint32_t udp_size = 8 + message.size();
        Packet frame = bytes("ffffffffffff 020000000099 0800 4500");
        sim::append_big_endian(frame, 20 + udp_size, 2);
        frame = frame + bytes("0000 0000 4011");
        // Header checksum. The zero fields add nothing, and the two ffff words of the destination
        // count as zero in ones' complement. With four option bytes the message has 244 bytes and
        // the IP packet 272: 0x4500 + 0x0110 + 0x4011 = 0x8621, whose complement is 0x79de.
        sim::append_big_endian(frame, ~(0x4500 + 20 + udp_size + 0x4011), 2);
        frame = frame + bytes("00000000 ffffffff 0044 0043");
        // Writes the UDP length and, from the zero low half, a checksum of 0, which means that
        // none was computed.
        sim::append_big_endian(frame, udp_size << 16, 4);

        // Without this a message that gets no answer would return the previous reply.
        dhcp_reply_.clear();
        host_.send_frame(frame + message);
        // The device takes its frames in order, so once it has answered an ARP request sent behind
        // the message, it has answered the message if it ever will.
        const size_t arp_replies = arp_replies_;
        host_.send_frame(arp_probe());
        EXPECT_TRUE(test::wait_until([&] { return arp_replies_ > arp_replies; }));
        return dhcp_reply_;
    }

    /// The last byte of the address that a DHCP message is answered with; 0 without an answer.
    int leased(uint8_t client, std::string_view options, size_t size = SIZE_MAX) {
        // The offered address lies at 16 to 19 of the reply: 0a000416 gives 22.
        return sim::big_endian(dhcp(client, options, size), 19, 1);
    }

    sim::UsbHost& host_ = test::device().usb_host;
    Packet dhcp_reply_;
    size_t arp_replies_ = 0;
    // Declared last and so destroyed first, before the reply and the counter that its callback
    // writes to.
    sim::Listening frames_;
};

TEST_F(UsbLink, DescribesItself) {
    EXPECT_EQ(descriptor(0x0100), bytes("12 01 1002 ef0201 40 0912 0100 0101 010203 01"));
    EXPECT_EQ(descriptor(0x0600), bytes("0a 06 1002 ef0201 40 01 00"));

    // Shared by the configurations for both speeds, which differ in their type byte and in the
    // bulk packet size: 512 bytes in the first, 64 in the second. The total of 0x5e, 94 bytes,
    // includes the two bulk endpoints of 7 bytes appended below, so it changes with any descriptor
    // added here.
    const Packet function = bytes(
        "5e00 02 01 00 80 fa  080b 0002 020d00 00  0904 000001 020d00 04  052400 1001  052406 0001"
        "0d240f 05 00000000 ea05 0000 00  06241a 0001 01  0705 81 03 4000 0a"
        "0904 010000 0a0001 00  0904 010102 0a0001 00");
    EXPECT_EQ(descriptor(0x0200),
              bytes("0902") + function + bytes("07058202 000200 07050202 000200"));
    EXPECT_EQ(descriptor(0x0700),
              bytes("0907") + function + bytes("07058202 400000 07050202 400000"));
    // The total of 0x40 is 5 + 24 + 28 + 7. The second capability announces b200, 178 bytes, which
    // has to match the length of the reply to vendor request 2 in the next test.
    EXPECT_EQ(descriptor(0x0f00),
              bytes("050f 4000 03  181005 00 38b60834a909a0478bfda0768815b665 0001 01 01"
                    "1c1005 00 df60ddd88945c74c9cd2659d9e648a9f 00000306 b200 02 00"
                    "071002 00000000"));

    const auto hex = [](const uint8_t* data, size_t size, const char* digits) {
        std::string text;
        for (uint8_t byte : std::span(data, size)) text += {digits[byte >> 4], digits[byte & 15]};
        return utf16(text);
    };
    EXPECT_EQ(descriptor(0x0300), bytes("0403 0904"));
    EXPECT_EQ(descriptor(0x0302), bytes("2a03") + utf16("Zelpora USB Ethernet"));
    // A string's first byte counts itself, the type byte and two bytes per character: 12 id bytes
    // make 24 digits, and 2 + 48 is 0x32. The id is in lower case, the MAC address in upper case.
    EXPECT_EQ(descriptor(0x0303),
              bytes("3203") + hex(daxo_hal_version_uid(), 12, "0123456789abcdef"));
    EXPECT_EQ(descriptor(0x0305),
              bytes("1a03") + hex(daxo_hal_version_get_usb_mac(), 6, "0123456789ABCDEF"));
    EXPECT_EQ(descriptor(0x0306), std::nullopt);
}

TEST_F(UsbLink, AnswersTwoVendorRequestsAndNoOther) {
    // Each of these misses a served request by a little: an unknown request number, index 8
    // instead of 7, and the direction towards the device.
    EXPECT_EQ(request({0xC0, 3, 0, 0, 255}), std::nullopt);
    EXPECT_EQ(request({0xC0, 2, 0, 8, 255}), std::nullopt);
    EXPECT_EQ(request({0x40, 1, 0, 2, 8}), std::nullopt);

    const std::string host = "zelpora.local";
    // The length byte 0x10 is 3 bytes of header plus the 13 characters of the host name, so the
    // two change together.
    EXPECT_EQ(request({0xC0, 1, 1, 2, 255}), bytes("100300") + Packet(host.begin(), host.end()));
    // The lengths nest: 178 in all, 168 without the first 10 bytes, 160 without the next 8. The
    // last part has 132 bytes: 8 of header, 42 of name, 2 of length and 80 of data, terminators
    // included.
    EXPECT_EQ(request({0xC0, 2, 0, 7, 255}),
              bytes("0a00 0000 00000306 b200  0800 0100 0000 a800  0800 0200 0000 a000"
                    "1400 0300 57494e4e434d0000 0000000000000000  8400 0400 0700 2a00") +
                  utf16("DeviceInterfaceGUIDs") + bytes("0000 5000") +
                  utf16("{12345678-0D08-43FD-8B3E-127CA8AFFF9D}") + bytes("0000 0000"));
}

// The simulated computer already holds 10.0.4.21.
TEST_F(UsbLink, LeasesOnlyWhatIsVacant) {
    const Packet offer = dhcp(1, "350101 ff");
    ASSERT_EQ(offer.size(), 516u);
    EXPECT_EQ(Packet(&offer[0], &offer[20]),
              bytes("02010600 12345678 0000 0000 00000000 0a000416"));
    EXPECT_EQ(Packet(&offer[236], &offer[268]),
              bytes("63825363 350102 36040a000414 330400015180 0104ffffff00 0f03757362 ff 00"));

    // Each line depends on the leases that the lines before it left. Option 32 carries the wanted
    // address: 0x16, 0x17 and 0x18 are 22, 23 and 24.
    EXPECT_EQ(leased(2, "350101 ff"), 22) << "an offer reserves nothing";
    EXPECT_EQ(leased(2, "350103 32040a000416 ff"), 22);
    EXPECT_EQ(leased(2, "350103 32040a000416 ff"), 22) << "its own address again";
    EXPECT_EQ(leased(1, "350103 32040a000416 ff"), 0) << "another's address";
    EXPECT_EQ(leased(1, "350103 32040a000418 ff"), 0) << "outside the table";
    EXPECT_EQ(leased(1, "350103 ff"), 0);
    EXPECT_EQ(leased(2, "350103 32040a000417 ff"), 23);
    EXPECT_EQ(leased(1, "350101 ff"), 22) << "the address that client 2 has left";
}

TEST_F(UsbLink, LeasesNothingToAClientWithoutAHardwareAddress) {
    EXPECT_EQ(leased(0, "350101 ff"), 0);
    EXPECT_EQ(leased(0, "350103 32040a000416 ff"), 0);
    EXPECT_EQ(leased(1, "350103 32040a000416 ff"), 22) << "the address is still vacant";
    EXPECT_EQ(leased(2, "350103 32040a000416 ff"), 0) << "and now taken";
}

TEST_F(UsbLink, SurvivesMalformedInput) {
    host_.send_raw_block({});
    // The block is 28 bytes long, but its frame table, which starts at 12, claims 0xfffc bytes.
    // The device must still answer the messages below.
    host_.send_raw_block(
        bytes("4e434d48 0c00 0000 1c00 0c00  4e434d30 fcff 0000 0000000000000000"));
    EXPECT_EQ(leased(1, "00 350101 ff"), 22) << "padding has no length";
    // 239 bytes end inside the four-byte cookie that precedes the options.
    EXPECT_EQ(leased(1, "350101 ff", 239), 0);
    EXPECT_EQ(leased(1, ""), 0) << "the previous message's options";
    EXPECT_EQ(leased(1, "ff 00 350101"), 0) << "behind the end";
    // The message type has length 0, so the byte behind it must not be read as its value.
    EXPECT_EQ(leased(1, "3500 0101"), 0);
    // The option promises four bytes and the message ends after three.
    EXPECT_EQ(leased(1, "350103 32040a0004"), 0);
}

// The computer sends faster than the stack takes frames in. A frame lost here would cost its
// sender a retransmission, a second or more for a connection's lone request; held back, the
// computer waits for the link instead.
TEST_F(UsbLink, TakesEveryFrameOfABurstThatOutrunsTheStack) {
    constexpr size_t kBurst = 200;
    for (size_t sent = 0; sent < kBurst; ++sent) host_.send_frame(arp_probe());
    EXPECT_TRUE(test::wait_until([&] { return arp_replies_ == kBurst; })) << arp_replies_;
}

TEST_F(UsbLink, PublishesItsState) {
    const daxo::Record<UsbNetwork> usb{RECORD_USB_NETWORK};
    const auto becomes = [&](UsbNetworkState state) {
        return test::wait_until(
            [&] { return daxo::read_state<UsbNetworkState>(usb_network_get_state(usb)) == state; });
    };
    // Unplugging comes first because SetUp leaves the link up: starting with `true` would pass
    // without any change.
    for (bool plugged : {false, true}) {
        test::device().board.charger.usb.set(plugged);
        EXPECT_TRUE(becomes(plugged ? UsbNetworkStateUp : UsbNetworkStateDown));
    }
}

TEST_F(UsbLink, TakesOnlyFourDecimalBytesAsAnAddress) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const auto address_from = [&](const std::string& text) {
        const std::string json =
            R"({"version":1,"values":{"ip_config":{"address":")" + text + "\"}}}";
        {
            // The inner scope closes and frees the file before the settings are loaded from it.
            const daxo::Owned<File, storage_file_free> file{storage_file_alloc(storage)};
            EXPECT_TRUE(
                storage_file_open(file, "/data/settings.json", FSAM_WRITE, FSOM_CREATE_ALWAYS));
            storage_file_write(file, json.data(), json.size());
            storage_file_close(file);
        }
        return lwip_ntohl(usb_network_settings_load().ip_config.address.addr);
    };
    // Checked before a file is written, so this is the default mask.
    EXPECT_EQ(usb_network_settings_load().ip_config.netmask.addr, PP_HTONL(0xFFFFFF00));
    // "010" is read as decimal 10, not as octal 8.
    EXPECT_EQ(address_from("192.168.010.255"), sim::ipv4(192, 168, 10, 255));
    for (const char* text : {"10.0.5.256", "10.0.5", "10.0.5.1.2", "10.0.5.1x", "10..5.1", ""}) {
        EXPECT_EQ(address_from(text), sim::ipv4(10, 0, 4, 20)) << text;
    }
}

}  // namespace
