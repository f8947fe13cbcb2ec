#pragma once

#include "sim/board/led_drivers.h"
#include "sim/chip/chip.h"

namespace sim {

/// The 72 x 16 LED matrix: its supply, its driver chips and the selector that switches on one scan
/// line at a time. A line is three columns, one for each chip.
class LedMatrix {
public:
    static constexpr unsigned kWidth = 72;
    static constexpr unsigned kHeight = 16;

    LedMatrix(Machine& machine, Chip& chip);

    bool powered() const { return supply_.level(); }

    /// Whether any line is being switched on.
    bool lit() const { return !lit_lines().empty(); }

    /// For each LED, in rows from the top, how much of its time it is on: 0 to 65535.
    std::vector<LedDrivers::Colours> widths() const;

    /// Red, green and blue of each LED as an eye sees them: the widths to the power of 1 / 2.8,
    /// from 0 to 255. At full brightness that gives back all but the darkest shades as drawn.
    std::vector<uint8_t> picture() const;

    LedDrivers drivers;

private:
    struct LitLine {
        unsigned selected;  ///< By the selector.
        unsigned driven;    ///< The one whose widths the chips put out meanwhile.
    };

    std::vector<LitLine> lit_lines() const;
    void on_vsync();

    const Clock& clock_;
    Chip& chip_;
    Pin& supply_;
    std::optional<uint64_t> vsync_step_;
};

}  // namespace sim
