/// A stand-in for the update stage: the separate program that the firmware copies to the start of
/// SRAM and enters to apply an update.
///
/// It runs when the copied image carries its mark, and does what the real stage does: it follows
/// the pointer file to the manifest, reads the session file, applies the parts that the session
/// names and resets. The resources go into "/ext", the co-processor's images to the radio, and
/// the main firmware image is recorded, as this simulator runs only the firmware that it was built
/// with. An image without the mark is reported, and the chip reset.
#pragma once

#include <json/value.h>

#include <string_view>

#include "sim/board/card_memory.h"
#include "sim/machine.h"
#include "sim/radio/firmware.h"

namespace sim {

/// What a stand-in stage image holds behind its vector table, at offset 8.
inline constexpr std::string_view kStandInStageMark = "zelpora stand-in update stage";

class UpdateStage {
public:
    UpdateStage(Machine& machine, CardMemory& card, RadioFirmware& radio);

    /// {"runs", "last"}: how often it ran, and what it found and applied the last time.
    Json::Value report() const;

private:
    void on_jump(uint32_t vector_table);
    Json::Value apply();

    Machine& machine_;
    CardMemory& card_;
    RadioFirmware& radio_;
    Timer reset_timer_;
    unsigned runs_ = 0;
    Json::Value last_;
};

}  // namespace sim
