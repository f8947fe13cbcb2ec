/*
 * Turns control changes into 4-byte records for the firmware. Buttons and switch keep their last
 * state to filter repeats; encoder steps are sent as they come.
 */
#include "sim/radio/input.h"

#include <utility>

namespace sim {
namespace {

enum class Control : uint8_t { Button, Switch, Encoder };

struct [[gnu::packed]] InputRecord {
    Control control;
    uint8_t reserved = 0;
    int16_t value;
};
static_assert(sizeof(InputRecord) == 4);

constexpr int kReleased = 0x100;

}  // namespace

void InputChannel::set_button(Button button, bool down) {
    if (std::exchange(down_[size_t(button)], down) == down) return;
    // Start is 2 when pressed and 0x102 when released.
    const int16_t value = int(button) | (down ? 0 : kReleased);
    send(record_of(InputRecord{.control = Control::Button, .value = value}));
}

void InputChannel::turn(bool up) {
    send(record_of(InputRecord{.control = Control::Encoder, .value = int16_t(up ? 1 : -1)}));
}

void InputChannel::set_switch(Position position) {
    // While the channel is closed the position is just stored; opened() sends it later.
    if (std::exchange(position_, position) != position && is_open()) opened();
}

void InputChannel::opened() {
    send(record_of(InputRecord{.control = Control::Switch, .value = int16_t(position_)}));
}

}  // namespace sim
