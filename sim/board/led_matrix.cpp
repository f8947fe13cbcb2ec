#include "sim/board/led_matrix.h"

#include <cmath>

namespace sim {
namespace {

constexpr unsigned kLines = LedDrivers::kLines;
constexpr unsigned kGreyClocksPerLine = 138;
constexpr double kEyeGamma = 2.8;

/// The row of the matrix on each of a chip's outputs.
constexpr unsigned kRowOfOutput[] = {15, 14, 13, 12, 11, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7};

/// The selector's shift register feeds three 1-of-8 decoders: an enable for each, their common
/// address in reverse bit order, and one bit that switches all off.
std::optional<unsigned> line_selected_by(uint8_t byte) {
    const unsigned address = (byte >> 4 & 1) | (byte >> 2 & 2) | (byte & 4);
    switch (byte & 0b0110'0011) {
    case 0b0000'0001: return address;
    case 0b0000'0010: return 8 + address;
    case 0b0100'0000: return 16 + address;
    default: return {};
    }
}

}  // namespace

LedMatrix::LedMatrix(Machine& machine, Chip& chip)
    : clock_(machine.clock), chip_(chip), supply_(chip.gpio.pin(GPIOB, 12)) {
    supply_.changed.listen([this](bool) {
        drivers.power_up();
        vsync_step_.reset();
    });
    chip.octospi1.sent.listen([this](std::span<const uint8_t> bytes) {
        if (powered()) drivers.clock_in(bytes);
    });
    drivers.vsync.listen([this] { on_vsync(); });
}

void LedMatrix::on_vsync() {
    const StepTimer& steps = chip_.tim5;
    // It is meant for the end of a step, and still counts for that if it is a little late.
    if (steps.running()) vsync_step_ = steps.step_at(clock_.now() - steps.step_length() / 2);
}

std::vector<LedMatrix::LitLine> LedMatrix::lit_lines() const {
    if (!powered() || !drivers.enabled() || !vsync_step_ || !chip_.tim5.pulses_pin() ||
        chip_.tim8.pulses_per_step() != kGreyClocksPerLine) {
        return {};
    }
    std::vector<LitLine> lines;
    // A byte is latched at the end of its step, which is also when the chips obey a vsync.
    for (const auto [step, byte] : chip_.spi2.recent()) {
        const auto selected = line_selected_by(byte);
        if (selected && step >= *vsync_step_) {
            lines.push_back({*selected, unsigned((step - *vsync_step_) % kLines)});
        }
    }
    return lines;
}

std::vector<LedDrivers::Colours> LedMatrix::widths() const {
    std::vector<LedDrivers::Colours> leds(kWidth * kHeight);
    for (const auto [selected, driven] : lit_lines()) {
        for (unsigned chip = 0; chip < LedDrivers::kChips; ++chip) {
            for (unsigned output = 0; output < LedDrivers::kOutputs; ++output) {
                leds[kRowOfOutput[output] * kWidth + chip * kLines + selected] =
                    drivers.widths(chip, driven, output);
            }
        }
    }
    return leds;
}

std::vector<uint8_t> LedMatrix::picture() const {
    std::vector<uint8_t> pixels;
    for (const LedDrivers::Colours& led : widths()) {
        // Widths are rounded up, so this rounds down, short of an error in the last digits.
        for (const uint16_t width : led) {
            pixels.push_back(255 * std::pow(width / 65535.0, 1 / kEyeGamma) + 0.01);
        }
    }
    return pixels;
}

}  // namespace sim
