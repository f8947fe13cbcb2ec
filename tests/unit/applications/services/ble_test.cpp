#include "applications/services/ble/ble.h"

#include <gmock/gmock.h>

#include <random>

#include "applications/services/ble/http_repeater.h"
#include "applications/services/ble/streaming.h"
#include "applications/services/device_name/device_name.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using Notification = sim::BleChannel::Notification;
using Status = sim::BleChannel::Status;

constexpr char kSettings[] = "/ext/apps_data/ble/settings.json";
constexpr uint8_t kChannel = 5;
constexpr uint8_t kDisable = 4;
constexpr uint8_t kGetStatus = 5;
constexpr uint8_t kSystem = 1;
constexpr uint8_t kRequest = 1;

// Offsets in a record.
constexpr size_t kResult = 0;
constexpr size_t kCommand = 1;
constexpr size_t kSource = 8;
constexpr size_t kFrameType = 9;
constexpr size_t kDataSize = 10;
constexpr size_t kData = 14;

sim::BleChannel& radio() {
    return test::device().radio.ble;
}

std::optional<BleServiceStatus> status_of(Ble* ble) {
    BleState state{};
    return ble_get_state(ble, &state) ? std::optional{state.status} : std::nullopt;
}

/// The states that the service publishes from now on, on its thread, as "STATUS ADDRESS".
class Heard {
public:
    explicit Heard(Ble* ble) : subscription_(ble_get_pubsub(ble), daxo::bind<&Heard::add>(this)) {}

    /// Those heard once at least `count` have come, or when the wait gives up.
    std::vector<std::string> states(size_t count) const {
        // A wait in vain fails the case on what was heard.
        static_cast<void>(test::wait_until([&] { return copy().size() >= count; }));
        return copy();
    }

    /// Whether a state of `status` comes, within the wait's limit.
    bool comes(BleServiceStatus status) const {
        const std::string prefix = std::to_string(status) + " ";
        return test::wait_until([&] {
            return std::ranges::any_of(
                copy(), [&](const auto& state) { return state.starts_with(prefix); });
        });
    }

private:
    void add(const BleState& state) {
        const daxo::Lock lock{mutex_};
        states_.push_back(std::to_string(state.status) + " " + state.remote_device_address);
    }

    std::vector<std::string> copy() const {
        const daxo::Lock lock{mutex_};
        return states_;
    }

    mutable daxo::Mutex mutex_;
    std::vector<std::string> states_;
    daxo::Subscription<BleState> subscription_;
};

/// Once the service has come up, and has switched the radio on again if it was on: a call waits
/// behind both.
Ble* start() {
    test::start_system();
    EXPECT_TRUE(test::wait_until([] { return radio().status() >= Status::Off; }));
    Ble* ble = daxo::Record<Ble>{RECORD_BLE};
    EXPECT_TRUE(status_of(ble));
    return ble;
}

/// Once the service has heard of the phone.
Ble* start_connected() {
    Ble* ble = start();
    EXPECT_TRUE(ble_start(ble));
    const Heard heard{ble};
    EXPECT_TRUE(radio().connect());
    EXPECT_TRUE(heard.comes(BleServiceStatusConnected));
    return ble;
}

/// Counts the requests of system `command` that the service sends the co-processor from now on,
/// until the returned handle goes.
sim::Listening count_requests(uint8_t command, size_t& count) {
    return test::device().radio.link.frame_received.listen_scoped(
        [command, &count](const sim::LinkFrame& frame) {
            if (!frame.valid() || frame.channel() != kChannel) return;
            const sim::RecordView header = frame.payload();
            count += header.size() >= kDataSize && header[kCommand] == command &&
                     header[kSource] == kSystem && header[kFrameType] == kRequest;
        });
}

void send_system_frame(uint8_t command, uint8_t type, const std::string& data) {
    sim::Record record = {1, command, 0, 0, 0, 0, 0, 0, 1, type, uint8_t(data.size()), 0, 0, 0};
    std::ranges::copy(data, std::back_inserter(record));
    test::device().radio.link.send({kChannel, record});
}

TEST(Ble, PairsAndComesBackAfterARestartUntilForgotten) {
    Ble* ble = start();
    const Heard heard{ble};
    EXPECT_EQ(status_of(ble), BleServiceStatusReady);
    EXPECT_FALSE(radio().connect());
    EXPECT_TRUE(ble_start(ble));
    EXPECT_FALSE(ble_forget(ble));
    EXPECT_TRUE(radio().connect());
    EXPECT_THAT(heard.states(2), ElementsAre("3 ", "5 02:00:00:F0:4E:01"));

    radio().fault = {.silent = true};
    EXPECT_TRUE(ble_start(ble)) << "needs no answer while connected";
    radio().fault = {};

    test::after_reset([] {
        Ble* ble = start();
        EXPECT_EQ(status_of(ble), BleServiceStatusConnectable);
        EXPECT_FALSE(radio().connect("02:00:00:00:00:99"));
        EXPECT_TRUE(ble_forget(ble));
        EXPECT_EQ(radio().bond(), "");
        EXPECT_EQ(status_of(ble), BleServiceStatusAdvertising);
        EXPECT_TRUE(ble_stop(ble));
        EXPECT_EQ(test::read_json(kSettings), "{'version':1,'values':{'enabled':false}}");
    });
    daxo_hal_power_reset();
}

TEST(Ble, SendsTheNewestNameEvenWhileTheLastIsUnconfirmed) {
    start_connected();
    EXPECT_EQ(radio().read("device_name"), "Zelpora" + std::string(14, '\0'));
    EXPECT_EQ(radio().read("appearance"), "\xC0\0"s);

    const daxo::Record<DeviceName> name{RECORD_DEVICE_NAME};
    radio().fault = {.delay = 1s};
    for (const char* text : {"Twenty characters ok", "skipped", "Bar"}) device_name_set(name, text);
    // The first goes at once; the last waits for its confirmation, a second later.
    EXPECT_TRUE(
        test::wait_until([] { return radio().read("device_name") == "Twenty characters ok\0"s; }));
    EXPECT_TRUE(test::wait_until([] { return radio().read("device_name") == "Bar\0"s; }));
}

TEST(Ble, CarriesBothStreamsAndTheCounter) {
    Ble* ble = start_connected();
    ble_http_repeater_stop();  // It gives the Nordic channel back.
    std::vector<std::string> received;
    const auto collect = [](size_t size, const void* data, void* received) {
        static_cast<std::vector<std::string>*>(received)->emplace_back((const char*)data, size);
    };
    ble_uart_set_rx_callback(ble, BleUartChannelNordic, collect, &received);
    ble_uart_set_rx_callback(ble, BleUartChannelNordic, collect, nullptr);  // ignored
    ble_uart_set_session_callback(ble, collect, &received);
    const std::string longest(kBleUartMaxDataSize, 'x');
    radio().write("uart_rx", "GET");
    radio().write("uart_rx", longest);
    radio().write("hm10_rx", "for nobody");
    ASSERT_TRUE(test::wait_until([&] { return received.size() >= 2; }));
    radio().write("uart_cnt", "\0\0\0\0"s);
    ASSERT_TRUE(test::wait_until([&] { return received.size() >= 3; }));
    EXPECT_THAT(received, ElementsAre("GET", longest, "\0\0\0\0"s));

    // The table's first values go out once the link is up, HM10 Tx's among them; a value refused
    // before that would leave it to go out after, and its confirmation would be counted.
    bool table_sent = false;
    ASSERT_TRUE(test::wait_until([&] {
        for (const Notification& notification : radio().take_notifications()) {
            table_sent |= notification.name == "hm10_tx";
        }
        return table_sent;
    }));
    int confirmed = 0;
    const auto count = [](void* confirmed) { ++*static_cast<int*>(confirmed); };
    ble_uart_set_tx_done_callback(ble, BleUartChannelHM10, count, &confirmed);
    ASSERT_TRUE(test::wait_until([&] { return confirmed == 1; })) << "the table's confirmation";
    confirmed = 0;
    radio().take_notifications();

    const auto send = [&](const std::string& data) {
        ble_uart_tx_data(ble, BleUartChannelHM10, data.data(), data.size());
    };
    send(longest + "x");
    send("one");
    send("two");
    // The delay is meant for the confirmation of the next, so theirs must have come.
    ASSERT_TRUE(test::wait_until([&] { return confirmed == 2; }));
    radio().fault = {.delay = 300ms, .count = 1};
    send("slow");
    send("lost");
    ble_uart_session_set_value(ble, 0x0102);
    std::vector<Notification> notifications;
    EXPECT_TRUE(test::wait_until([&] {
        std::ranges::copy(radio().take_notifications(), std::back_inserter(notifications));
        return notifications.size() >= 4 && confirmed == 3;
    }));
    EXPECT_THAT(
        notifications,
        ElementsAre(Notification{"hm10_tx", "one"}, Notification{"hm10_tx", "two"},
                    Notification{"hm10_tx", "slow"}, Notification{"uart_cnt", "\2\1\0\0"s}));
    EXPECT_EQ(confirmed, 3);
    EXPECT_TRUE(test::wait_for_console("HM10 Tx - Unable to set data, wrong size!"));
    EXPECT_TRUE(test::wait_for_console("HM10 Tx - Lock failed!"));
}

/// The phone's side of the HTTP repeater.
struct Phone {
    /// Writes `request` into "Uart Rx" and returns the pieces of the reply, once "Uart Cnt" says
    /// that it is complete.
    std::vector<std::string> exchange(const std::string& request) {
        radio().take_notifications();
        for (size_t at = 0; at < request.size(); at += kBleUartMaxDataSize) {
            EXPECT_TRUE(radio().write("uart_rx", request.substr(at, kBleUartMaxDataSize)));
        }
        return await_end();
    }

    /// The pieces until the counter is written.
    std::vector<std::string> await_end(daxo::Milliseconds limit = 10s) {
        std::vector<std::string> pieces;
        bool is_complete = false;
        EXPECT_TRUE(test::wait_until(
            [&] {
                for (const auto& [name, value] : radio().take_notifications()) {
                    if (name == "uart_tx") pieces.push_back(value);
                    is_complete = is_complete || name == "uart_cnt";
                }
                return is_complete;
            },
            limit));
        return pieces;
    }

    uint32_t counter() const {
        uint32_t value = 0;
        memcpy(&value, radio().read("uart_cnt")->data(), sizeof value);
        return value;
    }
};

std::string join(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return joined;
}

std::string storage_read(const std::string& path) {
    return "GET /api/storage/read?path=" + path + " HTTP/1.1\r\nConnection: close\r\n\r\n";
}

TEST(Ble, RepeatsThePhonesRequestsToTheLocalServer) {
    Ble* ble = start_connected();
    Phone phone;
    test::write_file("/ext/reply.txt", std::string(200, 'r'));
    const std::string request = storage_read("/ext/reply.txt");
    const std::string first = join(phone.exchange(request));
    EXPECT_THAT(first, testing::StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(first, testing::EndsWith("\r\n\r\n" + std::string(200, 'r')));
    EXPECT_EQ(phone.counter(), 1u);

    // A reply of 600 bytes, to a request that takes two writes.
    const size_t head = first.size() - 200;
    test::write_file("/ext/reply.txt", std::string(600 - head, 'r'));
    const std::string padded =
        request.substr(0, request.size() - 2) + "X-Pad: " + std::string(300, 'p') + "\r\n\r\n";
    const std::vector<std::string> second = phone.exchange(padded);
    std::vector<size_t> sizes;
    for (const std::string& piece : second) sizes.push_back(piece.size());
    EXPECT_THAT(sizes, ElementsAre(237, 237, 126));
    EXPECT_THAT(join(second), testing::EndsWith("\r\n\r\n" + std::string(600 - head, 'r')));
    EXPECT_EQ(phone.counter(), 2u);

    // The phone's 5 is ignored: the next exchange counts on from 2.
    radio().write("uart_cnt", "\5\0\0\0"s);
    EXPECT_TRUE(test::wait_for_console("Session not 0, ignore"));
    EXPECT_EQ(join(phone.exchange(request)).size(), 600u);
    EXPECT_EQ(phone.counter(), 3u);
    radio().write("uart_cnt", "\0\0\0\0"s);
    EXPECT_TRUE(test::wait_for_console("Session reset from remote"));
    phone.await_end();
    EXPECT_EQ(phone.counter(), 0u);
    EXPECT_EQ(join(phone.exchange(request)).size(), 600u);
    EXPECT_EQ(phone.counter(), 1u);

    // The repeater that follows a restart of the radio hears the phone; the first is gone.
    EXPECT_TRUE(ble_stop(ble));
    EXPECT_TRUE(ble_start(ble));
    EXPECT_TRUE(radio().connect());
    EXPECT_EQ(join(phone.exchange(request)).size(), 600u);
    EXPECT_EQ(phone.counter(), 1u);

    // A piece that is not confirmed within 4 s abandons the exchange.
    radio().fault = {.delay = 5s, .skip = 1, .count = 1};
    radio().take_notifications();
    radio().write("uart_rx", request);
    EXPECT_THAT(phone.await_end(20s), testing::SizeIs(1));
    EXPECT_EQ(phone.counter(), 0u);
    EXPECT_THAT(test::console(), HasSubstr("Session reset by timeout"));
}

TEST(Ble, PacketsCarry231BytesOfAMessageEach) {
    const std::vector<uint8_t> message(463, 7);
    const struct {
        size_t size;
        uint16_t num, count, used;
    } cases[] = {{1, 0, 1, 1}, {231, 0, 1, 231}, {232, 0, 2, 231}, {232, 1, 2, 1}, {463, 2, 3, 1}};
    for (const auto& [size, num, count, used] : cases) {
        const BleStreamingData packet = ble_streaming_packet(std::span{message}.first(size), num);
        EXPECT_EQ(packet.num, num);
        EXPECT_EQ(packet.count, count) << size;
        EXPECT_EQ(packet.size, used) << size;
        EXPECT_EQ(std::count(std::begin(packet.data), std::end(packet.data), 7), used);
    }
}

/// The phone's side of the state stream: whole messages, as protoc decodes them without a schema.
struct StreamReader {
    /// Reads the packets that have come; false if one is malformed or out of order.
    bool read() {
        for (const auto& [name, value] : radio().take_notifications()) {
            if (name != "hm10_tx") continue;
            BleStreamingData packet;
            if (value.size() != sizeof packet) return false;
            memcpy(&packet, value.data(), sizeof packet);
            if (packet.num == 0) partial.clear();
            if (packet.num * BleStreamingData::kDataSize != partial.size()) continue;
            partial.append(reinterpret_cast<const char*>(packet.data), packet.size);
            if (packet.num + 1 < packet.count) continue;
            folder.write("message", partial);
            decoded.push_back(folder.run("protoc --decode_raw < message"));
            sizes.push_back(partial.size());
            times.push_back(daxo_get_tick());
        }
        return true;
    }

    std::string partial;
    std::vector<std::string> decoded;
    std::vector<size_t> sizes;
    std::vector<uint32_t> times;
    test::HostFolder folder;
};

TEST(Ble, StreamsTheStateToTheConnectedPhoneOncePerPeriod) {
    daxo_log_set_level(DaxoLogLevelDebug);
    // Once the first app has drawn, the screen takes more than one packet.
    start();
    EXPECT_TRUE(test::wait_for_console("Starting Power On"));
    EXPECT_TRUE(test::wait_until([] { return test::device().board.matrix.lit(); }));
    start_connected();
    StreamReader stream;
    EXPECT_TRUE(test::wait_until([&] { return stream.read() && stream.decoded.size() >= 4; }));
    // The screen at once: in the first message, or in the next window's when the phone's status
    // went first.
    const size_t screen = stream.decoded[0].find("\n  10 {\n") != std::string::npos ? 0 : 1;
    EXPECT_THAT(stream.decoded[screen], HasSubstr("\n  10 {\n"));
    EXPECT_GT(stream.sizes[screen], BleStreamingData::kDataSize);
    for (size_t i = 0; i < stream.decoded.size(); ++i) {
        EXPECT_THAT(stream.decoded[i], testing::StartsWith("1: 0x"));
        if (i > 0) {
            EXPECT_GE(stream.times[i] - stream.times[i - 1], 900u);
        }
    }
    radio().disconnect();
    EXPECT_TRUE(test::wait_for_console("Stream stopped"));
    radio().take_notifications();
    daxo_delay_ms(3000);
    EXPECT_THAT(radio().take_notifications(), testing::IsEmpty());

    // The next phone gets a stream of its own.
    EXPECT_TRUE(radio().connect());
    StreamReader again;
    EXPECT_TRUE(test::wait_until([&] { return again.read() && !again.decoded.empty(); }));
}

/// The periods that the stream has taken, in order. The console grows by the serial port's FIFO,
/// so a line counts only once its end has come: until then its number may be on its way.
std::vector<std::string> periods() {
    std::vector<std::string> found;
    const std::string& console = test::console();
    constexpr std::string_view kLine = "New frame period: ";
    for (size_t at = 0; (at = console.find(kLine, at)) != console.npos;) {
        at += kLine.size();
        const size_t end = console.find("\r\n", at);
        if (end == console.npos) break;
        found.push_back(console.substr(at, end - at));
    }
    return found;
}

TEST(Ble, SlowsTheStreamWhileThePhoneIsNotConfirmingAndSpeedsItUpAgain) {
    test::allow_device_time(300s);
    daxo_log_set_level(DaxoLogLevelDebug);
    start_connected();
    StreamReader stream;
    EXPECT_TRUE(test::wait_until([&] { return stream.read() && stream.decoded.size() >= 3; }));
    // A message has just gone; the next window's carries both profiles, in several packets, and
    // its second packet is confirmed too late.
    radio().fault = {.delay = 300ms, .skip = 1, .count = 1};
    const daxo::Record<VeskTimer> timer{RECORD_VESK_TIMER};
    VeskTimerPreset preset;
    vesk_timer_get_preset(timer, VeskTimerProfileIdCustom, &preset);
    vesk_timer_set_preset(timer, VeskTimerProfileIdCustom, &preset);
    EXPECT_TRUE(test::wait_until([] { return periods().size() == 1; }));
    EXPECT_THAT(
        radio().take_notifications(),
        testing::Contains(testing::Field(&Notification::value, testing::StartsWith("\1\0"s))));

    radio().fault = {.delay = 300ms};
    EXPECT_TRUE(test::wait_until([] { return periods().size() == 8; }, 60s));
    daxo_delay_ms(15'000);
    EXPECT_THAT(periods(),
                ElementsAre("1500", "2000", "2500", "3000", "3500", "4000", "4500", "5000"));
    radio().fault = {};
    EXPECT_TRUE(test::wait_until([] { return periods().size() == 9; }, 80s));
    EXPECT_EQ(periods().back(), "4500");
}

TEST(Ble, ANegativeAnswerOfOneServiceIsFinal) {
    Ble* ble = start_connected();
    radio().fault = {.bytes = {{kResult, 0}}, .count = 1};
    ble_uart_session_set_value(ble, 1);
    EXPECT_TRUE(test::wait_for_console("Error: Nordic UART - Error, frame_type: 2, cmd: 4"));
    radio().disconnect();
    EXPECT_TRUE(test::wait_for_console("Local service error")) << "the phone's leaving is heard";
    EXPECT_FALSE(ble_start(ble));
    EXPECT_TRUE(test::wait_for_console("No enable, error occurred"));
}

TEST(Ble, ARefusedDisableIsAnErrorAndStillSaved) {
    Ble* ble = start_connected();
    radio().fault = {.bytes = {{kResult, 0}}, .count = 1};
    EXPECT_FALSE(ble_stop(ble));
    EXPECT_EQ(status_of(ble), std::nullopt);
    EXPECT_THAT(test::read_json(kSettings), HasSubstr("false"));
}

TEST(Ble, ChecksTheStatesThatItIsSent) {
    Ble* ble = start();
    const Heard heard{ble};
    radio().fault = {.bytes = {{kData, 7}}};
    EXPECT_FALSE(ble_start(ble));
    EXPECT_EQ(status_of(ble), std::nullopt);
    for (const uint8_t size : {18, 20}) {
        radio().fault = {.size = kData + size, .bytes = {{kDataSize, size}}};
        EXPECT_EQ(status_of(ble), std::nullopt);
    }
    EXPECT_TRUE(test::wait_for_console("Buffer size not equal to data size!!!"));
    radio().fault = {};

    send_system_frame(6, 1, "\7" + std::string(18, 'a'));
    send_system_frame(6, 1, "\5" + std::string(17, 'b'));
    send_system_frame(6, 1, "\5" + std::string(18, 'c'));
    // The service takes the frames in order, so the malformed ones were refused before it.
    EXPECT_THAT(heard.states(1), ElementsAre("5 " + std::string(17, 'c')));
    EXPECT_EQ(status_of(ble), BleServiceStatusAdvertising);
}

TEST(Ble, WaitsForItsOwnAnswerFiveSecondsOrUntilTheLinkFails) {
    Ble* ble = start_connected();
    size_t status_asked = 0, stop_asked = 0;
    const sim::Listening counting_status = count_requests(kGetStatus, status_asked);
    const sim::Listening counting_stop = count_requests(kDisable, stop_asked);
    radio().fault = {.silent = true};
    const uint64_t start_ms = daxo_get_uptime_ms();
    struct Ended {
        bool result;
        uint64_t after_ms;
    };
    std::optional<Ended> status, stop;
    test::Thread first{[&] {
        const bool result = status_of(ble).has_value();
        status = Ended{result, daxo_get_uptime_ms() - start_ms};
    }};
    ASSERT_TRUE(test::wait_until([&] { return status_asked == 1; })) << "the first is under way";
    test::Thread second{[&] {
        const bool result = ble_stop(ble);
        stop = Ended{result, daxo_get_uptime_ms() - start_ms};
    }};
    daxo_delay_ms(4'000);
    const size_t logged = test::console().size();
    send_system_frame(7, 2, "");  // Another command's answer ends no wait.
    ASSERT_TRUE(test::wait_until(
        [&] { return test::console().find("No command, skip", logged) != std::string::npos; }));
    EXPECT_FALSE(status || stop);
    first.join();
    EXPECT_TRUE(test::wait_for_console("No answer to command 5"));
    EXPECT_FALSE(status->result);
    EXPECT_THAT(status->after_ms, testing::AllOf(testing::Ge(5'000u), testing::Lt(5'100u)));

    // The next one waits for an answer of its own, and a failing link ends that wait at once.
    ASSERT_TRUE(test::wait_until([&] { return stop_asked == 1; }));
    daxo_delay_ms(2'000);
    EXPECT_FALSE(stop);
    test::device().radio.link.bad_checks = 1;
    send_system_frame(7, 2, "");
    second.join();
    EXPECT_FALSE(stop->result);
    EXPECT_THAT(stop->after_ms, testing::AllOf(testing::Ge(7'000u), testing::Lt(8'000u)));
}

TEST(Ble, FailsWithoutALink) {
    test::device().radio.link.other_version = true;
    test::start_service("intercom");
    test::start_service("ble");
    const daxo::Record<Ble> ble{RECORD_BLE};
    EXPECT_FALSE(ble_start(ble));
    EXPECT_TRUE(test::wait_for_console("Error: Intercom error"));
    EXPECT_FALSE(ble_stop(ble));
    EXPECT_FALSE(ble_forget(ble));
}

TEST(Ble, FailsWhenTheLinkStallsAsItComesUp) {
    test::device().radio.link.hold(true);
    test::start_system();
    EXPECT_TRUE(test::wait_for_console("Other side is not responding"));
    EXPECT_FALSE(ble_start(daxo::Record<Ble>{RECORD_BLE}));
}

TEST(Ble, SurvivesMalformedRecords) {
    Ble* ble = start_connected();
    radio().fault = {.silent = true};
    std::mt19937 random{1};
    const auto below = [&](unsigned limit) { return uint8_t(random() % limit); };
    for (int i = 0; i < 2000; ++i) {
        // Mostly packs, and positive ones: a negative one would end the service.
        sim::Record record = {1, below(6), below(8),  0, 0,         0, 0,        0,
                              2, below(4), below(40), 0, 0,         0, below(3), 0,
                              0, 0,        below(4),  0, below(24), 0, below(4)};
        if (i % 8 == 0) record[1] = 5 + below(5), record[8] = below(2), record[9] = 2 + below(2);
        record.resize(i % 16 == 1 ? random() % 1020 : 54, 3);
        test::device().radio.link.send({kChannel, record});
        daxo_delay_ms(2);
    }
    radio().fault = {};
    EXPECT_EQ(status_of(ble), BleServiceStatusConnected);
}

}  // namespace
