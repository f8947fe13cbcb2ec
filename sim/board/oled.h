#pragma once

#include "sim/chip/spi.h"

namespace sim {

/// The SSD1320 controller and its 160 x 80 panel. It has no reset line, so only a loss of power
/// makes it forget. While it is on it pulses its tearing output at the start of each refresh.
class Oled {
public:
    static constexpr unsigned kWidth = 160;
    static constexpr unsigned kHeight = 80;
    using GreyTable = std::array<uint8_t, 15>;

    Oled(Machine& machine, Spi& spi, Gpio& gpio);

    /// Whether the controller is on and the panel has its supply.
    bool lit() const { return state_.on && supply_.level(); }

    /// Rows from the top, the 16 grey levels spread over 0 to 255; black unless lit. Contrast and
    /// the grey table only set how bright those levels are, and are left out.
    std::vector<uint8_t> picture() const;

    uint8_t contrast() const { return state_.contrast; }
    const GreyTable& grey_table() const { return state_.grey_table; }

    /// The panel's last byte has been written.
    Signal<> frame_written;

private:
    static constexpr unsigned kColumns = kWidth / 2;
    static constexpr unsigned kRows = 160;

    /// A range of addresses, and the next of them to be written.
    struct Window {
        unsigned first;
        unsigned last;
        unsigned next = first;

        /// True when it has wrapped.
        bool advance();
    };

    struct State {
        bool on = false;
        bool all_on = false;
        bool inverted = false;
        uint8_t contrast = 0x7F;
        GreyTable grey_table{};
        Window columns{0, kColumns - 1};
        Window rows{0, kRows - 1};
    };

    void power_up();
    void on_byte(uint8_t byte);
    void store(uint8_t byte);
    void execute(uint8_t command, std::span<const uint8_t> arguments);

    const Pin& not_selected_;
    const Pin& is_data_;
    const Pin& supply_;
    Timer refresh_timer_;

    State state_;
    std::vector<uint8_t> command_;
    std::array<uint8_t, kColumns * kRows> memory_;
};

}  // namespace sim
