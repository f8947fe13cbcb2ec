/*
 * Starts the broker script in a host folder, puts matching settings on the device's image, and
 * brings the device online against it. Traffic to the device goes through mosquitto_pub and the
 * broker's socket. Traffic from it is read out of two growing files, "messages" with one JSON
 * object per line and "raw" with hex payloads, which are read afresh on each call. Only expect()
 * keeps a position, one per message name.
 */
#include "tests/unit/harness/cloud.h"

#include <json/reader.h>

#include <fstream>
#include <sstream>

#include "lib/toolbox/hex.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

namespace test {
namespace {

constexpr daxo::Milliseconds kPatience = 120s;
constexpr char kGateway[] = "10.0.2.2";

std::string settings_file(const std::string& values) {
    return R"({"version":1,"values":{)" + values + "}}";
}

// The root of the device's own topics: the chip's unique id in hex, which exists before any
// account is linked.
std::string device_topics() {
    const daxo::String serial;
    hex_bytes_to_string(daxo_hal_version_uid(), daxo_hal_version_uid_size(), serial);
    return std::string("devices/") + serial.c_str();
}

}  // namespace

Cloud::Cloud(Account account) {
    folder_.write("clients.pem", device().radio.key_store.identity().root_pem());
    // The path is made absolute because the shell changes folder first. With `exec` the script
    // takes the shell's place, so pclose() waits for the script itself.
    const std::string start = "cd '" + folder_.path().string() + "'; exec '" +
                              std::filesystem::absolute("tests/broker.sh").string() + "' " +
                              kGateway;
    // The script's standard input is this pipe, and the "e" keeps later child processes from
    // inheriting it. pclose() closes the pipe and then waits, so the script has to end when its
    // input does.
    broker_ = popen(start.c_str(), "we");
    const std::string port = folder_.run(
        "timeout 120 sh -c 'until [ -e port ]; do sleep 0.01; done'; printf $(cat port)");

    put_on_image("/ext/apps_assets/shared/ca/cacert.pem", folder_.run("cat ca.pem"));
    put_on_image("/ext/apps_data/mqtt/settings.json",
                 settings_file(R"("config":{"server_url":"mqtts://)" + (kGateway + (":" + port)) +
                               R"(","client_cert_type":"default","ignore_server_cert":false})"));
    if (account == Account::Linked) {
        put_on_image("/ext/apps_data/mqtt/state.json",
                     settings_file(std::string(R"("client_id":"zelpora-1","user_id":"user-1",)") +
                                   R"("email":"owner@example.com","session_id":")" + kSessionId +
                                   R"(","token":")" + kToken + '"'));
    }
    join_wifi();
    follow_real_time();
    mqtt_ = static_cast<Mqtt*>(daxo_record_open(RECORD_MQTT));
    expect_online();
}

Cloud::~Cloud() {
    pclose(broker_);
}

// "vesk/snapshot" goes to "sessions/session-1/down/v1/vesk/snapshot", while a name under "link/"
// goes below device_topics(). The payload travels in a file, so the shell never interprets it;
// `options` is pasted into the command and does need shell quoting.
void Cloud::send(const std::string& name, std::string_view payload, const std::string& options) {
    const std::string root =
        name.starts_with("link/") ? device_topics() : std::string("sessions/") + kSessionId;
    folder_.write("payload", payload);
    folder_.run("mosquitto_pub --unix socket -V 5 -q 2 -t " + root + "/down/v1/" + name +
                (payload.empty() ? " -n " : " -f payload ") + options);
}

Json::Value Cloud::expect(const std::string& name) {
    // The first call for a name waits for one message and returns number 0, the second waits for
    // two and returns number 1. Messages that came before the call therefore count too.
    const size_t index = taken_[name]++;
    if (wait_until([&] { return messages(name).size() > index; }, kPatience)) {
        return messages(name)[index];
    }
    ADD_FAILURE() << "No message on " << name;
    return {};
}

// Skips the offline notices. If expect() times out, its null value differs from the offline text,
// so the loop ends there too.
void Cloud::expect_online() {
    while (expect("presence")["payload"] == R"({"status":"offline"})") continue;
}

std::vector<Json::Value> Cloud::messages(const std::string& name) const {
    std::vector<Json::Value> found;
    std::ifstream file{folder_.path() / "messages"};
    // A line without its end is still being written.
    for (std::string line; std::getline(file, line) && !file.eof();) {
        if (line.find("/up/v1/" + name + '"') == line.npos) continue;
        Json::Value message;
        std::istringstream{line} >> message;
        // The search above only spares the parsing of most lines; the same text could stand in a
        // field other than the topic.
        if (message["topic"].asString().ends_with("/up/v1/" + name)) found.push_back(message);
    }
    return found;
}

std::vector<std::string> Cloud::payloads(const std::string& name) const {
    std::vector<std::string> found;
    std::ifstream file{folder_.path() / "raw"};
    for (std::string line; std::getline(file, line) && !file.eof();) {
        const size_t space = line.find(' ');
        if (space == line.npos || !line.substr(0, space).ends_with("/up/v1/" + name)) continue;
        std::string bytes;
        // Two hex digits make one byte: "7b7d" after the space becomes "{}".
        for (size_t at = space + 1; at + 1 < line.size(); at += 2) {
            bytes += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
        }
        found.push_back(bytes);
    }
    return found;
}

}  // namespace test
