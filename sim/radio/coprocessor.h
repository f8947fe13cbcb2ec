/// The radio co-processor as a part on the board: its reset and boot pins and its two serial ports.
#pragma once

#include "sim/chip/chip.h"
#include "sim/radio/link.h"

namespace sim {

class Coprocessor {
public:
    /// It is `Off` from power-on until the first reset pulse, which the firmware always gives
    /// before it talks. A reset with the boot pin held low starts its boot loader.
    enum class Mode { Off, Booting, Application, Loader };

    Coprocessor(Machine& machine, Chip& chip);

    Mode mode() const { return mode_; }

    /// How many reset pulses it has had.
    unsigned resets() const { return resets_; }

    /// Takes it off the board, or puts it back; there it stays off until the next reset pulse.
    void set_present(bool present);
    bool present() const { return present_; }

    /// A line on its log port, if its application runs.
    void log(std::string_view tag, std::string_view text);

    RadioLink link;

    /// True when the boot loader starts, false when it stops.
    Signal<bool> loader;

private:
    void on_reset_pin(bool high);
    void stop();
    void boot();
    void send_next();
    void on_port_drained();

    Clock& clock_;
    Usart& link_port_;
    Usart& log_port_;
    Pin& boot_pin_;
    Mode mode_ = Mode::Off;
    bool present_ = true;
    bool sending_ = false;
    unsigned resets_ = 0;
    Time started_{};
    Timer boot_timer_{clock_, [this] { boot(); }};
};

}  // namespace sim
