/*
 * Plays a small interactive shell over records of at most 63 payload bytes. A spawn record opens a
 * session and shows the prompt; data records are typed key by key into `line_`, with an echo, and
 * a carriage return runs the line. `connected_` gates the output: once it is false, `print` sends
 * nothing, whoever calls it.
 */
#include "sim/radio/shell.h"

#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

// A record's first byte is its type and, in the low six bits, the length of what follows.
constexpr uint8_t kSpawn = 0x00;
constexpr uint8_t kDisconnect = 0x40;
constexpr uint8_t kData = 0x80;
constexpr uint8_t kLengthMask = 0x3F;

constexpr char kPrompt[] = "\r\nradio>: ";
constexpr char kCtrlC = 3;
constexpr char kCtrlD = 4;
constexpr char kDelete = 127;

}  // namespace

void ShellChannel::receive(RecordView record) {
    // Header 0x82, for example, is data with two bytes to follow, so the record has 3 bytes.
    // Emptiness is tested first because an empty record has no header to read.
    if (record.empty() || record.size() != 1u + (record[0] & kLengthMask)) {
        fail(name(), "a record of %zu bytes does not match its header", record.size());
    }
    if (record[0] == kSpawn) {
        connected_ = true;
        line_.clear();
        print(std::string("The simulated co-processor's shell. Try `help`.") + kPrompt);
    } else if (record[0] == kDisconnect) {
        connected_ = false;
    } else {
        for (const uint8_t key : record.subspan(1)) type(static_cast<char>(key));
    }
}

void ShellChannel::type(char key) {
    if (key == '\r' || key == kCtrlD) {
        print("\r\n");
        // The line is emptied before it runs. Ctrl-D acts as `exit` whatever has been typed.
        run(key == kCtrlD ? "exit" : std::exchange(line_, {}));
    } else if (key == kCtrlC) {
        line_.clear();
        print(std::string("^C") + kPrompt);
    } else if (key == kDelete || key == '\b') {
        if (line_.empty()) return;
        line_.pop_back();
        print("\b \b");
    } else if (key >= ' ') {
        line_ += key;
        print({&key, 1});
    }
}

void ShellChannel::run(std::string_view line) {
    if (line == "exit") {
        // Only a shell that is still connected reports its end, and `print` then drops the prompt
        // below.
        if (std::exchange(connected_, false)) send(record_of(kDisconnect));
    } else if (line.starts_with("echo ")) {
        print(line.substr(line.find(' ') + 1));
    } else if (!line.empty()) {
        print("Commands: echo <text>, help, exit");
    }
    print(kPrompt);
}

void ShellChannel::print(std::string_view text) {
    while (connected_ && !text.empty()) {
        // 150 bytes go out as records of 63, 63 and 24.
        const std::string_view piece = text.substr(0, kLengthMask);
        Record record(piece.begin(), piece.end());
        record.insert(record.begin(), kData | piece.size());
        send(record);
        text.remove_prefix(piece.size());
    }
}

}  // namespace sim
