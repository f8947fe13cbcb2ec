/// The co-processor's report about itself.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

using MacAddress = std::array<uint8_t, 6>;

/// Locally administered.
inline constexpr MacAddress kRadioWifiMac = {0x02, 0x00, 0x00, 0x91, 0x70, 0x01};
inline constexpr MacAddress kRadioBleMac = {0x02, 0x00, 0x00, 0x91, 0x70, 0x02};

class InfoChannel : public RadioChannel {
public:
    explicit InfoChannel(RadioLink& link);

    /// Keys and values, sent in this order when the firmware opens the channel.
    std::vector<std::pair<std::string, std::string>> items;

private:
    void opened() override;
};

}  // namespace sim
