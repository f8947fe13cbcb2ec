// The Kermit sender against a real receiver on a pseudo-terminal, against the simulator's boot
// loader's receiver, and against whatever a broken line brings.
#include "lib/toolbox/kermit.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sim/radio/kermit_receiver.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/pty_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Counts through 0 to 255 `rounds` times, since the cast keeps the low eight bits. 80 rounds are
// 20,480 bytes.
Bytes every_byte_value(size_t rounds) {
    Bytes bytes;
    for (size_t i = 0; i < rounds * 256; ++i) bytes.push_back(uint8_t(i));
    return bytes;
}

/// The file that the sender reads and the line that it writes to, with what went out.
struct Line {
    Bytes file;
    size_t position = 0;
    bool read_fails = false;
    std::vector<Bytes> packets;  // each call of `comms_send`
    // Called from within `send`, so while the sender is still busy with its own call. It must not
    // feed the sender directly, only keep the answer for later.
    std::function<void(const uint8_t*, size_t)> peer;

    static size_t read(void* context, uint8_t* buffer, size_t length) {
        auto* line = static_cast<Line*>(context);
        // The first read still succeeds and the failure comes after it, in the middle of the file.
        if (line->read_fails && line->position > 0) return kKermitReadError;
        // At the end of the file this is 0, which tells the sender that there is no more.
        const size_t got = std::min(length, line->file.size() - line->position);
        std::copy_n(line->file.begin() + line->position, got, buffer);
        line->position += got;
        return got;
    }
    static size_t send(void* context, const uint8_t* buffer, size_t length) {
        auto* line = static_cast<Line*>(context);
        // Recorded as a copy and before the peer is called, so `packets` is in the order of
        // sending.
        line->packets.emplace_back(buffer, buffer + length);
        if (line->peer) line->peer(buffer, length);
        return length;
    }
    static constexpr KermitIo kIo{read, send};

    std::string types() const {
        std::string text;
        // The type follows the mark, the length and the sequence number, in normal and extended
        // packets alike.
        for (const Bytes& packet : packets) text += char(packet[3]);
        return text;
    }
};

/// The sender, fed by the simulator's receiver until it is done or fails.
struct Transfer {
    Line line;
    sim::KermitReceiver receiver;
    // Built after `line`, whose address it holds, and so destroyed before it.
    daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};
    Bytes pending;  // what the receiver answered and the sender has not read yet

    explicit Transfer(Bytes file) {
        line.file = std::move(file);
        // The lambda holds `this`, so a Transfer has to stay where it was built.
        line.peer = [this](const uint8_t* data, size_t size) {
            const Bytes answer = receiver.feed({data, size});
            pending.insert(pending.end(), answer.begin(), answer.end());
        };
    }

    // Passes answers back and forth until the sender stops or the receiver has nothing to say.
    // Silence ends the loop too, and then the state is not Done and the result is false.
    bool run() {
        if (!kermit_start(kermit, 2)) return false;
        while (kermit_is_active(kermit) && !pending.empty()) {
            // `pending` is emptied first, because feeding the sender makes it send, and the peer
            // then appends the next answer to `pending`.
            const Bytes answer = std::exchange(pending, {});
            if (!kermit_feed_serial_data(kermit, answer.data(), answer.size())) return false;
        }
        return kermit_get_state(kermit) == KermitFileTransferStateDone;
    }
};

// Kermit's one-character check: bits 6 and 7 of the sum are added to its low bits, and six bits
// are kept and made printable. For an empty ACK numbered 1 the sum is 35 + 33 + 89 = 157; 157 + 2
// = 159, its low six bits are 31, and 31 + 32 gives 63, a '?'.
uint8_t check_of(const Bytes& covered) {
    unsigned sum = 0;
    for (uint8_t byte : covered) sum += byte;
    return uint8_t(((sum + ((sum & 192) / 64)) & 63) + 32);
}

/// A normal packet as a receiver would send it.
Bytes packet(char type, uint8_t seq, const Bytes& data = {}) {
    // The length counts the sequence number, the type and the check besides the data, and 32 makes
    // it printable. It may be at most 94, so `data` must not exceed 91 bytes.
    Bytes covered{uint8_t(data.size() + 3 + 32), uint8_t(seq + 32), uint8_t(type)};
    covered.insert(covered.end(), data.begin(), data.end());
    Bytes bytes{0x01};
    bytes.insert(bytes.end(), covered.begin(), covered.end());
    bytes.push_back(check_of(covered));
    bytes.push_back('\r');
    return bytes;
}

/// The ACK to "S" with the receiver's lengths and `extra` fields of its own behind the thirteen.
Bytes init_ack(unsigned max_length, unsigned max_ext_length, size_t fields = 13) {
    Bytes data = {uint8_t(max_length + 32),
                  '%',
                  ' ',
                  '@',
                  '-',
                  '#',
                  'N',
                  '1',
                  ' ',
                  '"',
                  ' ',
                  uint8_t(max_ext_length / 95 + 32),
                  uint8_t(max_ext_length % 95 + 32)};
    // Cuts as well as pads: with 12 fields the second digit of the extended length is missing. The
    // two digits are in base 95, so 9024 is 94 and 94, and 200 is 2 and 10.
    data.resize(fields, '!');
    return packet('Y', 0, data);
}

// Takes one complete packet. A space as length marks an extended one, which has two length digits
// and a header check more before its data. The check and the carriage return at the end are left
// out.
Bytes data_of(const Bytes& sent) {
    const bool extended = sent[1] == ' ';
    const size_t from = extended ? 7 : 4;
    return {sent.begin() + from, sent.end() - 2};
}

TEST(Kermit, DeliversEveryByteValueToGkermit) {
    test::follow_real_time();
    const test::HostFolder folder;
    test::PtyPeer gkermit({"gkermit", "-i", "-P", "-q", "-w", "-r"}, folder.path());
    Line line;
    line.file = every_byte_value(80);  // three long packets
    line.peer = [&](const uint8_t* data, size_t size) { gkermit.write({data, size}); };
    const daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};

    ASSERT_TRUE(kermit_start(kermit, 2));
    while (kermit_is_active(kermit)) {
        const Bytes answer = gkermit.read();
        // An empty read counts as silence and ends the test, where the loop would otherwise wait
        // for an answer that does not come.
        ASSERT_FALSE(answer.empty()) << "gkermit fell silent after " << line.types();
        ASSERT_TRUE(kermit_feed_serial_data(kermit, answer.data(), answer.size()));
    }
    EXPECT_EQ(gkermit.wait(), 0);
    std::ifstream received(folder.path() / "FIRMWA.RPS", std::ios::binary);
    const Bytes content{std::istreambuf_iterator<char>(received), {}};
    EXPECT_EQ(content, line.file);
    EXPECT_EQ(line.types().front(), 'S');
    EXPECT_EQ(line.types().substr(1, 2), "FD");
}

TEST(Kermit, TheBootLoadersReceiverTakesGkermitsFile) {
    test::follow_real_time();
    const test::HostFolder folder;
    const Bytes file = every_byte_value(80);
    folder.write("image.rps", {reinterpret_cast<const char*>(file.data()), file.size()});
    test::PtyPeer gkermit({"gkermit", "-i", "-q", "-s", "image.rps"}, folder.path());
    sim::KermitReceiver receiver;
    while (!receiver.done()) {
        const Bytes sent = gkermit.read();
        ASSERT_FALSE(sent.empty()) << "gkermit fell silent";
        // A read may bring just a part of a packet. The receiver keeps its place between calls, so
        // the pieces need not match packets.
        const Bytes answer = receiver.feed(sent);
        gkermit.write(answer);
    }
    EXPECT_EQ(gkermit.wait(), 0);
    EXPECT_EQ(receiver.file(), file);
    std::string name = receiver.file_name();
    // Lower case on both sides, so that the name passes in whichever case gkermit sends it.
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    EXPECT_EQ(name, "image.rps");
}

TEST(Kermit, AnEmptyFileTravelsAsFourPackets) {
    Transfer transfer{{}};
    ASSERT_TRUE(transfer.run());
    EXPECT_EQ(transfer.line.types(), "SFZB");
    EXPECT_TRUE(transfer.receiver.file().empty());
    const Bytes name = data_of(transfer.line.packets[1]);
    EXPECT_EQ(std::string(name.begin(), name.end()), "FIRMWA.RPS");
    // The "S" packet: its 13 fields, as the boot loader expects them.
    const Bytes init = data_of(transfer.line.packets[0]);
    // The last two characters are the extended length on offer, 94 * 95 + 94 = 9024.
    EXPECT_EQ(std::string(init.begin(), init.end()), "~\" @-#N1 \" ~~");
}

TEST(Kermit, PrefixesControlBytesAndThePrefixButNotTheTopByte) {
    Transfer transfer{{0x23, 0x0D, 0xFF, 0x7F, 0x80, 0x41}};
    ASSERT_TRUE(transfer.run());
    EXPECT_EQ(transfer.line.types(), "SFDZB");
    const Bytes data = data_of(transfer.line.packets[2]);
    // A control byte becomes '#' and the byte with bit 6 flipped: 0x0D gives 'M', 0x7F gives '?'
    // and 0x80 gives 0xC0. The prefix itself is doubled, and 0xFF goes out as it is.
    EXPECT_EQ(data, (Bytes{'#', '#', '#', 'M', 0xFF, '#', '?', '#', 0xC0, 'A'}));
    EXPECT_EQ(transfer.receiver.file(), transfer.line.file);
}

TEST(Kermit, RepeatsWhatTheReceiverRefusedOrFoundSpoilt) {
    const std::string random = test::random_bytes(30000);
    Transfer transfer{{random.begin(), random.end()}};
    transfer.receiver.faults.naks = 3;
    transfer.receiver.faults.spoiled = 2;
    ASSERT_TRUE(transfer.run());
    EXPECT_EQ(transfer.receiver.file(), transfer.line.file);
    // Three refusals and two spoilt packets, each answered with one NAK, make five.
    EXPECT_EQ(transfer.receiver.naks_sent(), 5u);
}

TEST(Kermit, FailsAtTheTenthRefusalOfOnePacket) {
    Transfer transfer{Bytes(100, 'x')};
    transfer.receiver.faults.naks = 100;
    EXPECT_FALSE(transfer.run());
    // The tenth refusal is not followed by another repeat, or the receiver, with refusals left,
    // would have sent an eleventh.
    EXPECT_EQ(transfer.receiver.naks_sent(), 10u);
}

TEST(Kermit, AFileThatCannotBeReadFailsTheTransfer) {
    Transfer transfer{Bytes(20000, 'x')};
    transfer.line.read_fails = true;
    EXPECT_FALSE(transfer.run());
    // "Z" marks the end of the file, so sending it here would pass off a part as the whole.
    EXPECT_EQ(transfer.line.types().find('Z'), std::string::npos);
}

// The receiver's answer to "S", and what the sender makes of it.
TEST(Kermit, TakesTheReceiversLengthsWithinItsOwn) {
    struct Case {
        unsigned max_length, max_ext_length;
        size_t fields;
        bool ok;
        size_t data_packet;  // the longest "D" packet's data, when ok
    };
    const Case cases[] = {
        {94, 9024, 13, true, 9023},  // as offered
        {94, 9024, 22, true, 9023},  // with fields of the receiver's own, as gkermit sends
        {94, 9024, 12, false, 0},    // one left out
        {94, 200, 13, true, 199},    // a smaller receiver
        {94, 9500, 13, true, 9023},  // a larger one is held to our limit
        {12, 9024, 13, false, 0},    // no room for the name
        {94, 2, 13, false, 0},       // no room for a prefixed byte
    };
    for (const Case& c : cases) {
        Line line;
        line.file = Bytes(20000, 0x01);  // every byte prefixed
        const daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};
        ASSERT_TRUE(kermit_start(kermit, 2));
        const Bytes ack = init_ack(c.max_length, c.max_ext_length, c.fields);
        const bool taken = kermit_feed_serial_data(kermit, ack.data(), ack.size());
        EXPECT_EQ(taken, c.ok) << c.max_length << " " << c.max_ext_length << " " << c.fields;
        if (!c.ok || !taken) continue;
        const Bytes file_ack = packet('Y', 1);
        // The ACK to "S" brought out the file name, and this one brings out the first "D" packet,
        // which is then the last in the list.
        ASSERT_TRUE(kermit_feed_serial_data(kermit, file_ack.data(), file_ack.size()));
        const Bytes& data = line.packets.back();
        EXPECT_EQ(data[3], 'D');
        // The 1 is the check character, which the extended length counts along with the data.
        EXPECT_LE(data_of(data).size() + 1, c.max_ext_length);
        // Each byte of this file takes two characters, so an odd amount of room leaves one unused.
        // With a limit of 200 there is room for 199 characters, and 198 are filled.
        EXPECT_GE(data_of(data).size() + 1, c.data_packet - 1);
    }
}

TEST(Kermit, AnAckToAnOlderPacketBreaksTheSequence) {
    Line line;
    line.file = Bytes(10, 'x');
    const daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};
    ASSERT_TRUE(kermit_start(kermit, 2));
    const Bytes ack = init_ack(94, 9024);
    ASSERT_TRUE(kermit_feed_serial_data(kermit, ack.data(), ack.size()));
    // The sender is waiting for the ACK to packet 1, the file name, and gets the one to packet 0
    // again.
    const Bytes stale = packet('Y', 0);
    EXPECT_FALSE(kermit_feed_serial_data(kermit, stale.data(), stale.size()));
    EXPECT_TRUE(test::wait_for_console("Broken sequencing"));
    // Failed stays failed.
    const Bytes good = packet('Y', 1);
    EXPECT_FALSE(kermit_feed_serial_data(kermit, good.data(), good.size()));
}

TEST(Kermit, ASpoiltAckIsDroppedAndABadLengthFails) {
    Line line;
    const daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};
    ASSERT_TRUE(kermit_start(kermit, 2));
    Bytes spoilt = init_ack(94, 9024);
    // The byte before the carriage return is the check, so the data is intact but no longer agrees
    // with it.
    spoilt[spoilt.size() - 2] ^= 1;
    EXPECT_TRUE(kermit_feed_serial_data(kermit, spoilt.data(), spoilt.size()));
    // The sender still waits for the answer to "S", so a good ACK could yet follow.
    EXPECT_EQ(kermit_get_state(kermit), KermitFileTransferStateSyncParams);
    // A length above 94 fails at once, before the rest of the packet has come.
    const Bytes too_long = {0x01, uint8_t(95 + 32), ' ', 'Y'};
    EXPECT_FALSE(kermit_feed_serial_data(kermit, too_long.data(), too_long.size()));

    // A failed sender stays failed until it is reset, so the second start needs this.
    kermit_reset_state(kermit);
    ASSERT_TRUE(kermit_start(kermit, 2));
    // A packet has at least a sequence number, a type and a check, so a length of 2 is impossible.
    const Bytes too_short = {0x01, uint8_t(2 + 32)};
    EXPECT_FALSE(kermit_feed_serial_data(kermit, too_short.data(), too_short.size()));
}

// Whatever a broken line brings: no crash, no hang, and an end in Done or failure.
TEST(Kermit, SurvivesRandomTruncatedAndOversizedAnswers) {
    // The fixed seed gives the same rounds on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        Line line;
        line.file = Bytes(random() % 30000, 'x');
        const daxo::Owned<Kermit, kermit_free> kermit{kermit_alloc(&Line::kIo, &line)};
        ASSERT_TRUE(kermit_start(kermit, 2));
        Bytes noise;
        switch (round % 4) {
        case 0:  // random bytes
            noise.resize(random() % 20000);
            for (uint8_t& byte : noise) byte = uint8_t(random());
            break;
        case 1: {  // a good answer cut short, then another
            noise = init_ack(94, 9024, 13 + random() % 60);
            // The remainder is smaller than the size, so at least the last byte is lost and the
            // next packet's mark may arrive inside this one.
            noise.resize(random() % noise.size());
            const Bytes next = init_ack(94, 9024);
            noise.insert(noise.end(), next.begin(), next.end());
            break;
        }
        case 2: {  // an oversized answer
            Bytes data(90 + random() % 200, 'Y');
            // '~' announces 94 characters, but between 93 and 292 follow it, so the packet may end
            // one short or run far past its own length.
            noise = {0x01, '~', ' ', 'Y'};
            noise.insert(noise.end(), data.begin(), data.end());
            noise.push_back('\r');
            break;
        }
        default: {  // good ACKs with random bytes between them
            for (uint8_t seq = 0; seq < 10; ++seq) {
                // The first ACK has to carry the receiver's parameters; the later ones are bare.
                const Bytes ack = seq == 0 ? init_ack(94, 9024) : packet('Y', seq);
                noise.insert(noise.end(), ack.begin(), ack.end());
                for (int i = random() % 8; i > 0; --i) noise.push_back(uint8_t(random()));
            }
        }
        }
        // The step is drawn apart from the size of the piece, so some bytes are skipped and others
        // come twice.
        for (size_t at = 0; at < noise.size(); at += 1 + random() % 300) {
            const size_t size = std::min<size_t>(1 + random() % 300, noise.size() - at);
            if (!kermit_feed_serial_data(kermit, noise.data() + at, size)) break;
        }
        // The longest packet has 7 header bytes, 9024 of data and check and a carriage return,
        // 9032 in all, which is within the bound.
        for (const Bytes& sent : line.packets) EXPECT_LE(sent.size(), 9024u + 9);
    }
}

// The boot loader's receiver takes whatever a broken line brings, whole packets cut short or grown
// past their length among them, and answers no byte with more than a packet.
TEST(Kermit, TheBootLoadersReceiverSurvivesABrokenLine) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        Transfer transfer{Bytes(random() % 20000, 'y')};
        ASSERT_TRUE(kermit_start(transfer.kermit, 2));
        // The real "S" packet comes first, so the receiver meets the broken pieces after a proper
        // start.
        Bytes line = transfer.line.packets.front();
        for (int i = 0; i < 20; ++i) {
            Bytes piece = init_ack(94, 9024, 13 + random() % 60);
            // The check was worked out for 'Y', so with the new type it no longer fits.
            piece[3] = "SFDZBX"[random() % 6];
            if (random() % 2) piece.resize(random() % piece.size());
            // The cut above can leave nothing, and then there is no last byte to insert in front
            // of.
            if (!piece.empty() && random() % 3 == 0) {
                piece.insert(piece.end() - 1, random() % 400, uint8_t(random()));
            }
            line.insert(line.end(), piece.begin(), piece.end());
        }
        for (size_t at = 0; at < line.size(); at += 1 + random() % 200) {
            const size_t size = std::min<size_t>(1 + random() % 200, line.size() - at);
            const Bytes answer = transfer.receiver.feed({line.data() + at, size});
            // A bare answer is 6 bytes, as `packet` builds it, and an ACK to "S" with its 13
            // fields is 19. The bound allows a bare answer for each byte and one such ACK besides.
            EXPECT_LE(answer.size(), size * 6 + 19);
        }
    }
}

}  // namespace
