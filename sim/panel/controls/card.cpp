// The eMMC and its faults.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

const Controls controls{[](Panel& panel, Device& device) {
    Card& card = device.board.card;
    // The kind is changed through set_kind(), while the fault below is handed over as the member
    // itself.
    panel.choice(
        "card", {"emmc", "sd", "old_sd", "old_emmc"}, [&] { return card.kind(); },
        [&](Card::Kind kind) { card.set_kind(kind); });
    panel.choice("card_fault", {"none", "silent", "read_crc", "write_crc", "stall", "stays_busy"},
                 card.fault);
    // The count is read as unsigned. JsonCpp throws on a negative number, so none can wrap round
    // to a huge count.
    panel.property(
        "card_blocks_before_fault", [&] { return card.blocks_before_fault; },
        [&](const Json::Value& count) { card.blocks_before_fault = count.asUInt64(); });

    panel.property("card_blocks_written", [&] { return card.memory.blocks_written(); });
    // This count belongs to the card's memory, unlike the fault's count above, which the card
    // itself holds.
    panel.property(
        "card_blocks_before_power_cut", [&] { return card.memory.blocks_until_cut(); },
        [&](const Json::Value& count) { card.memory.cut_power_after(count.asUInt64()); });
}};

}  // namespace
}  // namespace sim
