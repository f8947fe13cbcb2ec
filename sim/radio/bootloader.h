/// The co-processor's serial boot loader, on its second port: a text menu at 115200 baud that
/// changes its speed, takes an image type and slot, receives the image by Kermit and, after its
/// install time, gives its verdict. A good radio stack image becomes the co-processor's.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/chip/chip.h"
#include "sim/radio/firmware.h"
#include "sim/radio/kermit_receiver.h"

namespace sim {

class Bootloader {
public:
    struct Settings {
        std::string version = "1.4.2";
        std::set<uint32_t> refused_rates;  ///< Speeds that it declines.
        unsigned naks = 0;                 ///< Good data packets that it refuses.
        unsigned spoiled = 0;              ///< Data packets that it takes for damaged.
        bool silent = false;               ///< Says nothing any more.
        bool fail_install = false;         ///< Answers "Upgradation Failed" to every image.
        bool truncate_acks = false;        ///< Leaves the check out of every ACK.
        bool never_confirms = false;       ///< Answers every leader at a new speed, and no more.
        Time install_time = 2s;
        /// Random bytes in front of each thing it says.
        unsigned chatter = 0;
    };

    Bootloader(Clock& clock, Usart& port, RadioFirmware& firmware);

    /// From a reset with the boot pin held to the next reset.
    void start();
    void stop();
    bool running() const { return state_ != State::Off; }

    Settings settings;

    /// The last image it received, whole or not, and the speed it was sent at.
    const std::vector<uint8_t>& last_image() const { return last_image_; }
    uint32_t last_rate() const { return rate_; }
    unsigned images() const { return images_; }

private:
    enum class State { Off, Prompt, Menu, Speed, NewLeader, Slot, Receiving, Installing };

    void on_bytes(std::span<const uint8_t> bytes);
    void on_menu(uint8_t byte);
    void on_speed(uint8_t byte);
    void on_slot(uint8_t byte);
    void on_received();
    void on_installed();
    void say(std::string_view text);
    void say(std::span<const uint8_t> bytes);
    void set_rate(uint32_t rate);
    std::string menu() const;

    Clock& clock_;
    Usart& port_;
    RadioFirmware& firmware_;
    State state_ = State::Off;
    uint32_t rate_ = 0;
    unsigned leaders_ = 0;
    bool stack_image_ = false;
    std::optional<KermitReceiver> receiver_;
    std::vector<uint8_t> last_image_;
    unsigned images_ = 0;
    uint32_t chatter_seed_ = 1;
    Timer leader_timer_{clock_, [this] { say("U"); }};
    Timer install_timer_{clock_, [this] { on_installed(); }};
};

}  // namespace sim
