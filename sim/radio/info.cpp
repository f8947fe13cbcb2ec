/*
 * Sends one fixed-size record for each item when the channel opens. The items are read at that
 * moment, so a later change waits for the next opening.
 */
#include "sim/radio/info.h"

#include <cstdio>

namespace sim {
namespace {

constexpr uint8_t kChannelId = 9;

/// A text that fills its field goes without a terminator.
struct [[gnu::packed]] InfoRecord {
    char key[129];
    char value[129];
    uint8_t is_last;
};
static_assert(sizeof(InfoRecord) == 259);

std::string text_of(const MacAddress& mac) {
    char text[sizeof "00:00:00:00:00:00"];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

}  // namespace

InfoChannel::InfoChannel(RadioLink& link)
    : RadioChannel(link, kChannelId, "info"),
      items{
          {"sl_nwp_firmware", "91a.2.3.1.4.0.7"},
          {"sl_wifi_mac", text_of(kRadioWifiMac)},
          {"sl_ble_mac", text_of(kRadioBleMac)},
          {"sl_nwp_signature", "false"},
          {"sl_m4_signature", "false"},
          {"sl_nwp_encrypt", "none"},
          {"sl_m4_encrypt", "false"},
      } {}

void InfoChannel::opened() {
    for (const auto& item : items) {
        // The fields start zeroed, so a short text ends in zeros; copy() cuts a longer one at 129
        // bytes. The last item is told by its address, so equal texts do not matter.
        InfoRecord record{.is_last = &item == &items.back()};
        item.first.copy(record.key, sizeof record.key);
        item.second.copy(record.value, sizeof record.value);
        send(record_of(record));
    }
}

}  // namespace sim
