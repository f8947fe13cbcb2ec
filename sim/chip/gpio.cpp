/*
 * Turns register writes into pin levels, and changes of those levels into interrupts. A port
 * stores the word written and passes new outputs or a decoded setup to its pins. Each pin then
 * settles its level among its sources and signals `changed` only if the level differs. The
 * constructor listens to that signal and hands the edges to EXTI, which keeps the pending bits and
 * sets the NVIC's lines from them.
 */
#include "sim/chip/gpio.h"

#include <bit>
#include <utility>

#include "targets/k21/chip/irq.h"

namespace sim {
namespace {

constexpr const char* kPortNames[GPIO_PORT_COUNT] = {"GPIOA", "GPIOB", "GPIOC", "GPIOD", "GPIOE",
                                                     "GPIOF", "GPIOG", "GPIOH", "GPIOI", "GPIOJ"};

constexpr uint32_t kModes = offsetof(GpioRegisters, MODER);
constexpr uint32_t kOutputs = offsetof(GpioRegisters, ODR);
constexpr uint32_t kAllPins = bit(GPIO_PIN_COUNT) - 1;

constexpr uint32_t kRisingPending = offsetof(ExtiRegisters, RPR1);
constexpr uint32_t kFallingPending = offsetof(ExtiRegisters, FPR1);
constexpr uint32_t kUnmasked = offsetof(ExtiRegisters, IMR1);

}  // namespace

void Pin::set(std::optional<bool>& source, std::optional<bool> level) {
    source = level;
    settle();
}

void Pin::configure(const Setup& setup) {
    // A port configures all its pins on nearly every register write, so the unchanged ones must
    // stop here or `configured` would fire for them too.
    if (std::exchange(setup_, setup) == setup) return;
    settle();
    configured();
}

void Pin::settle() {
    std::optional<bool> level;
    if (setup_.mode == GPIO_MODER_OUTPUT) level = output_;
    if (setup_.mode == GPIO_MODER_ALTERNATE) level = function_level_;
    // An open-drain output can only pull low. Its high leaves the pin to the next source: a part
    // that drives low wins, otherwise a resistor may pull it up.
    if (setup_.open_drain && level == true) level.reset();
    if (!level) level = driven_;
    if (!level) level = resistor_;

    const bool high = level.value_or(setup_.pull == GPIO_PUPDR_UP && !is_analog());
    if (std::exchange(level_, high) != high) changed(high);
}

Gpio::Gpio(Machine& machine) : exti_(machine) {
    for (unsigned index = 0; index < GPIO_PORT_COUNT; ++index) {
        // A deque leaves its elements in place as it grows, so the pin references captured below
        // stay valid.
        Port& port = ports_.emplace_back(machine.bus, index);
        for (unsigned line = 0; line < GPIO_PIN_COUNT; ++line) {
            Pin& pin = port.pins[line];
            pin.changed.listen([this, &pin, index, line](bool high) {
                // The pin has its new setup before it settles, so the level change caused by a
                // switch to analog is dropped here.
                if (!pin.is_analog()) exti_.on_edge(index, line, high);
            });
        }
    }
}

Gpio::Port::Port(Bus& bus, unsigned index)
    : RegisterFile(bus, kPortNames[index], {GPIOA.address + index * GPIO_PORT_STRIDE},
                   RccGate{RCC_GATE_GPIOA.group, RCC_GATE_GPIOA.mask << index}) {}

uint32_t Gpio::Port::read(uint32_t offset, unsigned) {
    if (offset != offsetof(GpioRegisters, IDR)) return word(offset);
    uint32_t inputs = 0;
    for (unsigned number = 0; number < GPIO_PIN_COUNT; ++number) {
        if (pins[number].level() && !pins[number].is_analog()) inputs |= bit(number);
    }
    return inputs;
}

void Gpio::Port::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case kOutputs: return set_outputs(value);
    case offsetof(GpioRegisters, BRR): return set_outputs(word(kOutputs) & ~value);
    case offsetof(GpioRegisters, BSRR):
        // Set wins over clear. With 16 pins, outputs 0x0001 and value 0x00010001 give 0x00010001,
        // and set_outputs cuts off the upper half, so pin 0 stays high.
        return set_outputs((word(kOutputs) & ~(value >> GPIO_PIN_COUNT)) | value);
    default: word(offset) = value; configure_pins();
    }
}

void Gpio::Port::reset() {
    // set_outputs finds the pins to update by comparing with the stored word: going from 0x0005 to
    // 0 it clears pins 0 and 2. If the word were already 0, their `output_` would stay high.
    const uint32_t outputs = word(kOutputs);
    RegisterFile::reset();
    word(kModes) = UINT32_MAX;
    configure_pins();
    // Only now that no pin is an output, or those that were high would dip.
    word(kOutputs) = outputs;
    set_outputs(0);
}

void Gpio::Port::set_outputs(uint32_t levels) {
    levels &= kAllPins;
    uint32_t changes = std::exchange(word(kOutputs), levels) ^ levels;
    // Each round drops the lowest set bit, so 0b1010 visits pins 1 and 3.
    for (; changes != 0; changes &= changes - 1) {
        const unsigned number = std::countr_zero(changes);
        pins[number].set(pins[number].output_, (levels & bit(number)) != 0);
    }
}

void Gpio::Port::configure_pins() {
    for (unsigned number = 0; number < GPIO_PIN_COUNT; ++number) {
        const uint32_t functions = offsetof(GpioRegisters, AFR) + number / 8 * sizeof(Register);
        pins[number].configure({
            .mode = gpio_field(number).of(word(kModes)),
            .function = gpio_af_field(number).of(word(functions)),
            .pull = gpio_field(number).of(word(offsetof(GpioRegisters, PUPDR))),
            .open_drain = (word(offsetof(GpioRegisters, OTYPER)) & bit(number)) != 0,
        });
    }
}

Gpio::Exti::Exti(Machine& machine)
    : RegisterFile(machine.bus, "EXTI", EXTI), nvic_(machine.core.nvic) {}

void Gpio::Exti::on_edge(unsigned port, unsigned line, bool rising) {
    const uint32_t routes = word(offsetof(ExtiRegisters, EXTICR) + line / 4 * sizeof(Register));
    const uint32_t triggers =
        word(rising ? offsetof(ExtiRegisters, RTSR1) : offsetof(ExtiRegisters, FTSR1));
    // A line listens to one port at a time. An edge that comes while the line is masked is not
    // recorded, so unmasking later does not bring it back.
    if (exti_port_field(line).of(routes) != port || !(triggers & word(kUnmasked) & bit(line)))
        return;
    word(rising ? kRisingPending : kFallingPending) |= bit(line);
    update_interrupts();
}

void Gpio::Exti::write(uint32_t offset, uint32_t value, unsigned) {
    const bool clears = offset == kRisingPending || offset == kFallingPending;
    // Pending bits are cleared by writing ones; zeros leave them alone.
    word(offset) = clears ? word(offset) & ~value : value;
    update_interrupts();
}

void Gpio::Exti::update_interrupts() {
    // Both edges share one interrupt, so its line stays high until neither is pending or the mask
    // is taken away.
    const uint32_t pending = (word(kRisingPending) | word(kFallingPending)) & word(kUnmasked);
    for (unsigned line = 0; line < GPIO_PIN_COUNT; ++line) {
        nvic_.set_line(exti_irq(line), pending & bit(line));
    }
}

}  // namespace sim
