#include <gmock/gmock.h>
#include <lwip/memp.h>
#include <lwip/sockets.h>

#include <cstring>
#include <vector>

#include "applications/services/cli_socket/telnet_input.h"
#include "applications/services/network/network.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::HasSubstr;

constexpr char kPrompt[] = "\r\n>: ";

/// A peer of the TCP shell on the device's own loopback.
class Peer {
public:
    Peer() {
        const sockaddr_in server{
            sizeof server, AF_INET, lwip_htons(23), {PP_HTONL(INADDR_LOOPBACK)}, {}};
        const timeval patience{10, 0};
        lwip_setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        EXPECT_EQ(lwip_connect(socket_, reinterpret_cast<const sockaddr*>(&server), sizeof server),
                  0);
    }

    ~Peer() { lwip_close(socket_); }

    void send(std::string_view text) { lwip_send(socket_, text.data(), text.size(), 0); }

    /// Until something has come, which stays unread: closing then resets the connection.
    void wait_for_input() {
        char c;
        lwip_recv(socket_, &c, 1, MSG_PEEK);
    }

    /// All received up to and with `end`; what came so far if it does not come.
    std::string read_until(std::string_view end) {
        while (received_.find(end) == std::string::npos) {
            char chunk[1024];
            const int size = lwip_recv(socket_, chunk, sizeof chunk, 0);
            if (size <= 0) return std::exchange(received_, {});
            received_.append(chunk, size);
        }
        const size_t length = received_.find(end) + end.size();
        std::string text = received_.substr(0, length);
        received_.erase(0, length);
        return text;
    }

private:
    NetworkThreadScope scope_;
    int socket_ = lwip_socket(AF_INET, SOCK_STREAM, 0);
    std::string received_;
};

class CliSocket : public testing::Test {
protected:
    void SetUp() override { test::start_system(); }
};

TEST_F(CliSocket, InputThatComesWithTheConnectionIsNotLost) {
    Peer peer;
    peer.send("echo early\r");
    EXPECT_THAT(peer.read_until("early\r\n"), HasSubstr("Welcome"));
}

TEST_F(CliSocket, LogsWhomItServedOrThatTheConnectionWasReset) {
    const DaxoLogLevel level = daxo_log_get_level();
    daxo_log_set_level(DaxoLogLevelDebug);
    {
        Peer peer;
        peer.read_until(kPrompt);
    }
    EXPECT_TRUE(test::wait_for_console("Stopped for 127.0.0.1:"));
    {
        Peer peer;
        peer.read_until(kPrompt);
        peer.send("echo unread\r");
        peer.wait_for_input();
    }
    EXPECT_TRUE(test::wait_for_console("Stopped for NULL:0"));
    daxo_log_set_level(level);
}

size_t count(std::string_view text, std::string_view part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++found;
    return found;
}

/// Nothing but whole screens of "top", then the prompt. A screen has as many rows as it says there
/// are threads.
void expect_whole_screens(std::string_view output) {
    constexpr std::string_view kHome = "\033[1;1H";
    constexpr std::string_view kEnd = "\033[0J";
    size_t screens = 0;
    for (size_t at = 0; at != output.npos; ++screens) {
        const size_t next = output.find(kHome, at + 1);
        std::string_view screen = output.substr(at, next - at);
        at = next;
        if (next == output.npos) screen.remove_suffix(strlen(kPrompt));

        unsigned threads = 0;
        ASSERT_EQ(sscanf(std::string(screen).c_str(), "\033[1;1HThreads: %u,", &threads), 1);
        EXPECT_EQ(count(screen, "\033[0K\r\n"), threads + 4) << screen;
        EXPECT_TRUE(screen.ends_with(kEnd) && count(screen, kEnd) == 1) << screen;
    }
    EXPECT_GE(screens, 2u);
}

TEST_F(CliSocket, OutputThatTheStackCannotQueueIsSentLaterAndWhole) {
    Peer peer;
    peer.read_until(kPrompt);
    peer.send("top 100\r");
    peer.read_until("\033[0J");

    // Without a segment to be had, every write of the server fails.
    std::vector<void*> segments;
    {
        const NetworkCoreLock lock;
        while (void* segment = memp_malloc(MEMP_TCP_SEG)) segments.push_back(segment);
    }
    ASSERT_TRUE(test::wait_for_console("tcp_write error"));
    daxo_delay_ms(500);
    {
        const NetworkCoreLock lock;
        for (void* segment : segments) memp_free(MEMP_TCP_SEG, segment);
    }

    daxo_delay_ms(500);
    peer.send("\003");
    const std::string output = peer.read_until("\033[0J" + std::string(kPrompt));
    EXPECT_THAT(output, testing::EndsWith(kPrompt));
    expect_whole_screens(output);
}

struct TelnetCase {
    std::string_view sent;
    std::string_view for_shell;
    size_t timing_marks;
};

// Codes from RFC 854: IAC 255, WILL 251, DO 253, DONT 254, IP 244, AYT 246, SB 250, SE 240.
using namespace std::string_view_literals;

constexpr TelnetCase kTelnetCases[] = {
    {"ls\r\n"sv, "ls\r\n"sv, 0},
    {"\xff\xf4\xff\xfd\x06"sv, "\x03"sv, 1},              // Ctrl+C in line mode
    {"a\xff\xff\x62"sv, "a\xff\x62"sv, 0},                // a doubled IAC is data
    {"\xff\x41"sv, "\xff\x41"sv, 0},                      // so is one before no command
    {"\xff\xf6\xff\xfb\x01\xff\xfe\x03x"sv, "x"sv, 0},    // AYT, WILL ECHO, DONT SGA
    {"\xff\xfa\x18\x00xterm\xff\xf0y"sv, "y"sv, 0},       // a subnegotiation
    {"\xff\xfb\x06\xff\xfd\x06\xff\xfd\x06"sv, ""sv, 2},  // only DO asks for the mark
};

TEST(TelnetInput, PassesDataAndTakesOutCommands) {
    for (const TelnetCase& sample : kTelnetCases) {
        TelnetInput input;
        std::string for_shell;
        size_t timing_marks = 0;
        for (const char c : sample.sent) {
            const TelnetInput::Result result = input.feed(static_cast<uint8_t>(c));
            for_shell.append(result.bytes.begin(), result.bytes.begin() + result.count);
            timing_marks += result.answer_timing_mark;
        }
        EXPECT_EQ(for_shell, sample.for_shell) << testing::PrintToString(sample.sent);
        EXPECT_EQ(timing_marks, sample.timing_marks) << testing::PrintToString(sample.sent);
    }
}

TEST_F(CliSocket, InterruptProcessStopsTheCommandAndTheMarkFollows) {
    Peer peer;
    peer.read_until(kPrompt);
    peer.send("top 100\r\n");
    peer.read_until("\033[0J");
    peer.send("\xff\xf4\xff\xfd\x06");
    peer.read_until("\xff\xfb\x06");
    peer.read_until(kPrompt);
    // The LF after each CR belongs to the line, and is not input for the command that it runs.
    peer.send("storage write_chunk /ext/crlf.bin 5\r\n");
    peer.read_until("Ready\r\n");
    peer.send("12345storage md5 /ext/crlf.bin\r\n");
    peer.read_until(kPrompt);
    EXPECT_THAT(peer.read_until(kPrompt), HasSubstr("827ccb0eea8a706c4c34a16891f84e7b"));
}

TEST_F(CliSocket, ATimingMarkThatTheStackCannotQueueIsAnsweredOnceItCan) {
    // More than the stack's send buffer and the peer's window hold together, and less than the
    // pipe holds besides: the command ends, and the stack has no room left for the answer.
    constexpr size_t kOutputBytes = 16 * 1460 + 8 * 1460 + 4096;
    test::write_file("/ext/long.txt", std::string(kOutputBytes, 'x'));
    Peer peer;
    peer.read_until(kPrompt);
    peer.send("storage read /ext/long.txt\r\n");
    daxo_delay_ms(2000);
    peer.send("\xff\xf4\xff\xfd\x06");
    daxo_delay_ms(500);
    EXPECT_THAT(peer.read_until("\xff\xfb\x06"), testing::EndsWith("\xff\xfb\x06"));
}

}  // namespace
