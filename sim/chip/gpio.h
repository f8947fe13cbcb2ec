/// The chip's pins, and the ports and interrupt lines behind them.
///
///     Pin& irq = chip.gpio.pin(GPIOC, 6);
///     irq.pull(true);
///     irq.drive(false);
///     chip.gpio.pin(GPIOA, 4).changed.listen([this](bool high) { hold_in_reset(!high); });
#pragma once

#include <deque>

#include "sim/chip/register_file.h"
#include "sim/machine.h"
#include "targets/k21/chip/gpio.h"

namespace sim {

/// One pin. Its level is set by the first there is of: the chip's output, what a part drives, the
/// board's resistor, the chip's own pull. A pin with none of them is low.
class Pin {
public:
    bool level() const { return level_; }
    Signal<bool> changed;

    // For the board's parts. What they set stays across resets of the chip.
    void drive(bool level) { set(driven_, level); }
    void release() { set(driven_, std::nullopt); }
    void pull(bool level) { set(resistor_, level); }

    /// What a peripheral of the chip puts out while the pin is given to one.
    void set_function_level(bool level) { set(function_level_, level); }

    bool is_output() const { return setup_.mode == GPIO_MODER_OUTPUT; }
    bool is_analog() const { return setup_.mode == GPIO_MODER_ANALOG; }

    /// Whether the pin is given to the peripheral with this alternate-function number.
    bool has_function(unsigned number) const {
        return setup_.mode == GPIO_MODER_ALTERNATE && setup_.function == number;
    }

    /// The firmware has changed the mode, the function, the output type or the pull.
    Signal<> configured;

private:
    friend class Gpio;

    struct Setup {
        uint32_t mode = GPIO_MODER_ANALOG;
        uint32_t function = 0;
        uint32_t pull = GPIO_PUPDR_NONE;
        bool open_drain = false;
        bool operator==(const Setup&) const = default;
    };

    void set(std::optional<bool>& source, std::optional<bool> level);
    void configure(const Setup& setup);
    void settle();

    Setup setup_;
    std::optional<bool> output_ = false;
    std::optional<bool> function_level_;
    std::optional<bool> driven_;
    std::optional<bool> resistor_;
    bool level_ = false;
};

class Gpio {
public:
    explicit Gpio(Machine& machine);

    Pin& pin(GpioPort port, unsigned number) {
        return ports_.at(gpio_port_index(port)).pins.at(number);
    }

private:
    class Port : public RegisterFile<GpioRegisters> {
    public:
        Port(Bus& bus, unsigned index);

        uint32_t read(uint32_t offset, unsigned width) override;
        void write(uint32_t offset, uint32_t value, unsigned width) override;
        void reset() override;

        std::array<Pin, GPIO_PIN_COUNT> pins;

    private:
        void set_outputs(uint32_t levels);
        void configure_pins();
    };

    class Exti : public RegisterFile<ExtiRegisters> {
    public:
        explicit Exti(Machine& machine);

        void on_edge(unsigned port, unsigned line, bool rising);
        void write(uint32_t offset, uint32_t value, unsigned width) override;

    private:
        void update_interrupts();

        Nvic& nvic_;
    };

    Exti exti_;
    std::deque<Port> ports_;
};

}  // namespace sim
