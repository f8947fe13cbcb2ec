/// The buttons, the encoder and the mode switch, which are wired to the co-processor.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class InputChannel : public RadioChannel {
public:
    enum class Button : uint8_t { Ok, Back, Start };
    enum class Position : uint8_t { Vesk, Custom, Off, Apps, Settings };

    explicit InputChannel(RadioLink& link) : RadioChannel(link, kChannelId, "input") {}

    /// Like the switch, a button reports changes only.
    void set_button(Button button, bool down);

    /// One detent.
    void turn(bool up);

    /// The position is also reported whenever the firmware has opened the channel.
    void set_switch(Position position);
    Position switch_position() const { return position_; }

private:
    static constexpr uint8_t kChannelId = 0;

    void opened() override;

    std::array<bool, 3> down_{};
    Position position_ = Position::Vesk;
};

}  // namespace sim
