/// What every model stands on: time, the bus, the core, the state folder and the chip's life cycle.
#pragma once

#include <map>
#include <string>

#include "sim/chip/core.h"
#include "sim/outside/poller.h"
#include "sim/state_folder.h"

namespace sim {

struct Options {
    std::filesystem::path state = ".device";
    bool any_ports = false;
    bool paused = false;

    /// The TAP device that takes the place of the computer's IP stack, if any.
    std::string usb_tap;
    /// The same for the network behind the access points.
    std::string wifi_tap;
    /// Whether the Wi-Fi network leads further than to this machine.
    bool internet = false;

    /// What the core runs after a reset. Tests inside the kernel bring their own.
    void (*entry)() = firmware_main;
};

class Machine {
public:
    explicit Machine(const Options& options);

    /// Runs firmware and models up to `limit`, through any resets on the way.
    void run_until(Time limit);

    // These take effect at the firmware's next access, and may be called from anywhere.
    void reset();
    void power_off();
    void power_on();
    void cut_power();

    bool powered() const { return powered_; }

    /// How often the chip has started since its first start.
    unsigned resets() const { return starts_ ? starts_ - 1 : 0; }

    /// The port of 127.0.0.1 to listen on: `usual`, or 0 for any free one.
    uint16_t port_for(uint16_t usual) const { return options.any_ports ? 0 : usual; }

    const Options options;
    StateFolder state;
    Clock clock;
    Bus bus;
    Core core{clock, bus};
    Poller poller;

    /// What goes into ports.json. Whoever listens on a port enters it while being constructed.
    std::map<std::string, uint16_t> ports;

    /// The chip has stopped and its peripherals are reset: before each start, and at a loss of
    /// power.
    Signal<> chip_reset;
    /// Forget what needs power to be kept. Follows `chip_reset`.
    Signal<> power_lost;
    /// The simulator ends: save what the state folder keeps.
    Signal<> saving;
    /// Bytes that left through the serial console.
    Signal<std::string_view> console;

private:
    void settle();

    bool powered_ = true;
    bool reset_due_ = true;
    bool power_loss_due_ = false;
    unsigned starts_ = 0;
};

}  // namespace sim
