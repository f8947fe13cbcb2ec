/*
 * Plays a serial boot loader as a state machine fed by the bytes that the port transmits. From the
 * prompt, a 'U' opens the menu, which leads to a change of speed or to an image slot. A slot
 * starts a Kermit receiver; once that is done, the install timer runs, the verdict is given and
 * the menu returns. The settings inject faults along this path, and all output passes through
 * `say`, which silence and chatter act on.
 */
#include "sim/radio/bootloader.h"

#include <array>

namespace sim {
namespace {

constexpr uint32_t kStartRate = 115200;
// How long it takes to answer a leader at a new speed.
constexpr Time kLeaderAnswer = 1ms;
// The first leader at a new speed is answered with a 'U', the second with the confirmation and the
// menu.
constexpr unsigned kLeadersToConfirm = 2;

struct SpeedRow {
    uint8_t choice;
    uint32_t rate;
};

constexpr std::array<SpeedRow, 6> kSpeeds = {{
    {'0', 9600},
    {'1', 38400},
    {'2', 230400},
    {'3', 460800},
    {'4', 921600},
    {'5', 115200},
}};

}  // namespace

Bootloader::Bootloader(Clock& clock, Usart& port, RadioFirmware& firmware)
    : clock_(clock), port_(port), firmware_(firmware) {
    // The listener stays for the object's life; the state decides whether bytes count.
    port_.transmitted.listen([this](std::span<const uint8_t> bytes) {
        if (state_ != State::Off) on_bytes(bytes);
    });
}

// Each start goes back to the first speed, whatever was chosen in an earlier run.
void Bootloader::start() {
    state_ = State::Prompt;
    leaders_ = 0;
    receiver_.reset();
    set_rate(kStartRate);
}

// Both timers must stop, or a late leader or verdict would still be sent. The speed, the last
// image and the image count stay readable.
void Bootloader::stop() {
    state_ = State::Off;
    leader_timer_.stop();
    install_timer_.stop();
    receiver_.reset();
}

void Bootloader::set_rate(uint32_t rate) {
    rate_ = rate;
    port_.set_peer({.baud_rate = rate});
}

std::string Bootloader::menu() const {
    return "\r\nBootLoader Version " + settings.version +
           "\r\n"
           "1 Load Default Wireless Firmware\r\n"
           "B Burn Wireless Firmware (Image No : 0-f)\r\n"
           "4 Burn M4 Firmware (Image No : 1-f)\r\n"
           "b Change UART Baud Rate\r\n"
           "Enter Next Command\r\n";
}

void Bootloader::say(std::string_view text) {
    say({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void Bootloader::say(std::span<const uint8_t> bytes) {
    // An empty answer from the receiver must not produce chatter on its own.
    if (settings.silent || bytes.empty()) return;
    std::vector<uint8_t> out;
    for (unsigned i = 0; i < settings.chatter; ++i) {
        // The seed carries on from call to call, so the noise varies but is the same in each run.
        // From the seed 1, the first byte is 198.
        chatter_seed_ = chatter_seed_ * 1103515245u + 12345u;
        out.push_back(uint8_t(chatter_seed_ >> 16));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    port_.send(out);
}

// Bytes sent at another speed than its own reach it garbled, and it takes none of them.
void Bootloader::on_bytes(std::span<const uint8_t> bytes) {
    if (settings.silent || !port_.rates_agree()) return;
    // The receiver takes the whole span, while the states below go byte by byte, since one byte
    // can change the state for the next: "UB" opens the menu and then asks for a slot. Bytes that
    // follow a slot digit in the same span are dropped.
    if (state_ == State::Receiving) {
        const std::vector<uint8_t> answer = receiver_->feed(bytes);
        // The receiver's last answer leaves before the installation starts.
        say(answer);
        if (receiver_->done()) on_received();
        return;
    }
    for (const uint8_t byte : bytes) {
        switch (state_) {
        case State::Prompt:
            if (byte == 'U') {
                state_ = State::Menu;
                say(menu());
            } else {
                say("\r\nEnter 'U' to select the boot menu\r\n");
            }
            break;
        case State::Menu: on_menu(byte); break;
        case State::Speed: on_speed(byte); break;
        case State::NewLeader:
            if (byte != 'U') break;
            if (++leaders_ < kLeadersToConfirm || settings.never_confirms) {
                leader_timer_.start(kLeaderAnswer);
            } else {
                state_ = State::Menu;
                say("\r\nBaud Rate was updated successfully!\r\n" + menu());
            }
            break;
        case State::Slot: on_slot(byte); break;
        default: break;
        }
    }
}

void Bootloader::on_menu(uint8_t byte) {
    switch (byte) {
    case 'b':
        state_ = State::Speed;
        say("\r\nSelect the UART Baud Rate\r\n");
        for (const SpeedRow& row : kSpeeds) {
            say(std::string(1, char(row.choice)) + " " + std::to_string(row.rate) + "\r\n");
        }
        break;
    case 'B':
        stack_image_ = true;
        state_ = State::Slot;
        say("\r\nEnter Wireless Image No(0-f)\r\n");
        break;
    case '4':
        stack_image_ = false;
        state_ = State::Slot;
        say("\r\nEnter M4 Image No(1-f)\r\n");
        break;
    default: break;  // the leader, a line end, or what it does not know
    }
}

// A supported speed takes effect at once and without a word, so the sender has to switch too and
// send leaders. A refused one keeps the old speed. Bytes that match no row leave the state alone,
// so a choice can still follow.
void Bootloader::on_speed(uint8_t byte) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.choice != byte) continue;
        if (settings.refused_rates.contains(row.rate)) {
            state_ = State::Menu;
            say("\r\nBaud rate not supported\r\n" + menu());
            return;
        }
        state_ = State::NewLeader;
        leaders_ = 0;
        set_rate(row.rate);
        return;
    }
}

void Bootloader::on_slot(uint8_t byte) {
    const bool hex = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
    // Line ends and capital letters are ignored, and slot 0 is taken for a radio stack image but
    // not for an M4 one.
    if (!hex || (!stack_image_ && byte == '0')) return;
    state_ = State::Receiving;
    // A new receiver for each image, so that nothing carries over; its faults are set before it
    // sees a byte.
    receiver_.emplace();
    receiver_->faults.naks = settings.naks;
    receiver_->faults.spoiled = settings.spoiled;
    receiver_->faults.truncate_acks = settings.truncate_acks;
    say(stack_image_ ? "\r\nSend NWP firmware(*.rps) " : "\r\nSend MCU firmware(*.rps) ");
}

// Recorded before the verdict, so an image whose installation fails is counted and kept as well.
void Bootloader::on_received() {
    last_image_ = receiver_->file();
    ++images_;
    state_ = State::Installing;
    install_timer_.start(settings.install_time);
}

// A forced failure skips both installs. The radio stack's install can also fail by its own result,
// while an application's does not affect the verdict.
void Bootloader::on_installed() {
    bool installed = !settings.fail_install;
    if (installed && stack_image_) installed = firmware_.install_radio_stack(last_image_);
    if (installed && !stack_image_) firmware_.install_application(last_image_);
    say(installed ? "\r\nUpgradation Successful\r\n" : "\r\nUpgradation Failed\r\n");
    state_ = State::Menu;
    say(menu());
}

}  // namespace sim
