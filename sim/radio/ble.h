/// The co-processor's Bluetooth LE peripheral, and what a phone can do with it. It keeps one bond.
#pragma once

#include "sim/radio/gatt.h"

namespace sim {

inline constexpr char kPhoneAddress[] = "02:00:00:F0:4E:01";

class BleChannel : public RadioChannel {
public:
    enum class Status : uint8_t { Reset, Starting, Off, Advertising, Connectable, Connected };

    struct Notification {
        std::string name;
        std::string value;

        bool operator==(const Notification&) const = default;
    };

    explicit BleChannel(RadioLink& link);

    Status status() const;

    /// The paired phone's address; empty without one.
    const std::string& bond() const { return bond_; }

    // The phone. Characteristics go by the names in gatt.cpp.

    /// Pairs if there is no bond. False while the radio is off or taken, or bonded to another.
    bool connect(const std::string& address = kPhoneAddress);
    void disconnect();

    /// Both need a connection, and a characteristic that allows it. Writes take their turns.
    std::optional<std::string> read(std::string_view name);
    bool write(std::string_view name, const std::string& value);

    /// Those since the last call; only the latest thousand are kept.
    std::vector<Notification> take_notifications();

private:
    struct Header;

    void receive(RecordView record) override;
    void reset() override;

    void on_command(uint8_t command);
    void on_pack(const Header& header, RecordView pack);
    void on_value(GattAttribute& attribute, const std::string& value);
    void send_frame(Header header, RecordView data = {});
    void send_status(uint8_t command, uint8_t type);
    void send_write(const GattAttribute& attribute);
    void set_bond(const std::string& address);

    GattAttribute* find(std::string_view name);
    GattAttribute& at(uint16_t service, uint16_t index);

    std::vector<GattAttribute> table_;
    std::array<uint32_t, 6> frames_received_{};  ///< By service.
    std::string bond_;
    bool initialised_ = false;
    bool enabled_ = false;
    bool connected_ = false;
    std::deque<Notification> notifications_;
};

}  // namespace sim
