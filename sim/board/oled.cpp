/*
 * Takes the bytes sent over SPI while the display is selected and sorts them by the data/command
 * pin. Command bytes gather in command_ until their arguments are complete and then change state_;
 * data bytes go to the memory through a window that moves on by itself. picture() combines the
 * memory with that state, and a timer pulses the tearing pin while the display is on.
 */
#include "sim/board/oled.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "OLED";
constexpr Time kRefreshPeriod = duration_of(1, 60);

enum Command : uint8_t {
    SetColumns = 0x21,
    SetRows = 0x22,
    SetContrast = 0x81,
    ShowMemory = 0xA4,
    ShowAllOn = 0xA5,
    NotInverted = 0xA6,
    Inverted = 0xA7,
    SwitchOff = 0xAE,
    SwitchOn = 0xAF,
    SetGreyTable = 0xBE,
};

/// Every command, with the number of its arguments. Those without a name above fit the controller
/// to the glass, which is taken to be right.
const std::map<uint8_t, size_t> kArgumentCounts = {
    {0x20, 1}, {0x21, 2}, {0x22, 2}, {0x25, 1},  {0x81, 1}, {0xA0, 0}, {0xA1, 0},
    {0xA2, 1}, {0xA4, 0}, {0xA5, 0}, {0xA6, 0},  {0xA7, 0}, {0xA8, 1}, {0xAD, 1},
    {0xAE, 0}, {0xAF, 0}, {0xBC, 1}, {0xBE, 15}, {0xBF, 0}, {0xC0, 0}, {0xC8, 0},
    {0xD3, 1}, {0xD5, 1}, {0xD8, 3}, {0xD9, 1},  {0xDA, 1}, {0xDB, 1}, {0xFD, 1},
};

}  // namespace

Oled::Oled(Machine& machine, Spi& spi, Gpio& gpio)
    : not_selected_(gpio.pin(GPIOA, 6)),
      is_data_(gpio.pin(GPIOC, 4)),
      supply_(gpio.pin(GPIOC, 0)),
      refresh_timer_(machine.clock, [&tearing = gpio.pin(GPIOC, 5)] {
          // Both edges come at the same simulated moment, once for each refresh.
          tearing.drive(true);
          tearing.drive(false);
      }) {
    power_up();
    machine.power_lost.listen([this] { power_up(); });
    spi.sent.listen([this](uint8_t byte) { on_byte(byte); });

    const auto check_not_in_a_byte = [&machine, &spi](bool) {
        // The pins may also change while the core is not running, and that is no mistake of the
        // firmware.
        if (spi.shifting() && machine.core.state() == Core::State::Running) {
            fail(kName, "select or data/command changed in the middle of a byte");
        }
    };
    Pin& select = gpio.pin(GPIOA, 6);
    // Pulled high, the display stays unselected until the firmware drives the pin low.
    select.pull(true);
    select.changed.listen(check_not_in_a_byte);
    // Any change of select drops a command whose arguments are incomplete.
    select.changed.listen([this](bool) { command_.clear(); });
    gpio.pin(GPIOC, 4).changed.listen(check_not_in_a_byte);
}

void Oled::power_up() {
    state_ = {};
    refresh_timer_.stop();
    memory_.fill(0xA5);  // Whatever it wakes up with, it is not black.
}

std::vector<uint8_t> Oled::picture() const {
    std::vector<uint8_t> pixels(kWidth * kHeight);
    if (!lit()) return pixels;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Two pixels share a byte, the left one in the low half: 0xA5 gives levels 5 and 10. Times
        // 17 they become 85 and 170, and 15 becomes 255.
        const unsigned level = state_.all_on ? 15 : memory_[i / 2] >> i % 2 * 4 & 15;
        pixels[i] = (state_.inverted ? 15 - level : level) * 17;
    }
    return pixels;
}

void Oled::on_byte(uint8_t byte) {
    if (not_selected_.level()) return;
    if (is_data_.level()) return store(byte);

    command_.push_back(byte);
    // Looked up by the first byte each time, so an argument is never taken for a command.
    const auto known = kArgumentCounts.find(command_[0]);
    if (known == kArgumentCounts.end()) fail(kName, "no command 0x%02x", command_[0]);
    // The size includes the command itself: SetColumns, with two arguments, runs at its third
    // byte.
    if (command_.size() <= known->second) return;
    execute(command_[0], std::span(command_).subspan(1));
    command_.clear();
}

bool Oled::Window::advance() {
    // A position already past the end wraps too. The result tells store() when to go on to the
    // next row.
    const bool wraps = next >= last;
    next = wraps ? first : next + 1;
    return wraps;
}

void Oled::store(uint8_t byte) {
    if (!command_.empty()) fail(kName, "data in the middle of command 0x%02x", command_[0]);
    const size_t address = state_.rows.next * kColumns + state_.columns.next;
    // The column needs a check of its own, since one beyond the width would give a valid address
    // in the next row.
    if (state_.columns.next >= kColumns || address >= memory_.size()) {
        fail(kName, "the window lies outside the memory");
    }
    memory_[address] = byte;
    if (state_.columns.advance()) state_.rows.advance();
    // Depends on the address alone: a window that leaves out the picture's last byte never signals
    // a frame.
    if (address == kColumns * kHeight - 1) frame_written();
}

void Oled::execute(uint8_t command, std::span<const uint8_t> arguments) {
    // on_byte() has already made sure of the number of arguments. Known commands without a case
    // here change nothing.
    switch (command) {
    case SetColumns: state_.columns = {arguments[0], arguments[1]}; break;
    case SetRows: state_.rows = {arguments[0], arguments[1]}; break;
    case SetContrast: state_.contrast = arguments[0]; break;
    case SetGreyTable: std::ranges::copy(arguments, state_.grey_table.begin()); break;
    case ShowMemory:
    case ShowAllOn: state_.all_on = command == ShowAllOn; break;
    case NotInverted:
    case Inverted: state_.inverted = command == Inverted; break;
    case SwitchOn:
        // Switching on again while on leaves the rhythm of the refresh undisturbed.
        if (!state_.on) refresh_timer_.start_periodic(kRefreshPeriod);
        state_.on = true;
        break;
    case SwitchOff:
        refresh_timer_.stop();
        state_.on = false;
        break;
    }
}

}  // namespace sim
