/// The co-processor's Matter stack, an on/off switch, and what a controller can do with it.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class MatterChannel : public RadioChannel {
public:
    enum class Startup : uint8_t { Off, On, Toggle, Last };

    /// What the firmware has started the stack with.
    struct Setup {
        uint8_t hardware_version;
        std::string hardware_code;
        std::string declaration;
    };

    explicit MatterChannel(RadioLink& link);

    const std::optional<Setup>& setup() const { return setup_; }
    bool is_on() const { return kept_.on; }
    Startup startup() const { return kept_.startup; }
    unsigned fabrics() const { return kept_.fabrics; }
    bool is_window_open() const { return machine.clock.now() < window_end_; }

    /// Without its factory data the stack has no pairing codes to give.
    bool provisioned = true;

    // The controller.

    /// Begins with either code; a wrong one fails a little later. False unless the window is open.
    bool commission(const std::string& code);

    /// Both are false unless the stack runs and is in a fabric.
    bool set_switch(bool on);
    bool remove_fabric();

private:
    struct [[gnu::packed]] Kept {
        uint32_t passcode;
        uint8_t fabrics = 0;
        Startup startup = Startup::Off;
        bool on = false;
    };

    void receive(RecordView record) override;
    void reset() override;

    void start(RecordView record);
    void open_window();
    void finish_commissioning();
    void switch_to(bool on);
    void set_fabrics(uint8_t count);
    void report(uint8_t type, uint8_t value = 0);
    void save() const;

    Kept kept_;
    std::optional<Setup> setup_;
    Time window_end_{};
    bool code_is_right_ = false;
    Timer commissioning_{machine.clock, [this] { finish_commissioning(); }};
};

}  // namespace sim
