/// What the benches of the card's name handling upper-case, on the host and on the chip alike.
#pragma once

#include <ff.h>

#include <cstdint>
#include <string_view>

namespace bench {

/// The paths of a focus timer's save: FatFs upper-cases each character of a name that it looks up,
/// and each of every name that it compares it with, on an exFAT card.
inline constexpr std::string_view kCardNames[] = {
    "/ext/apps_data/vesk_timer/state.json",
    "/ext/apps_data/vesk_timer/settings_vesk.json",
    "/ext/apps_data/vesk_timer/settings_custom.json",
    "/ext/apps_assets/vesk/animations/work_72x16.anim",
};
inline constexpr unsigned kCardNameRounds = 32;

/// Upper-cases the names, round after round, and returns a sum of what it got, so that the work
/// stays.
inline uint32_t upper_case_card_names() {
    uint32_t sum = 0;
    for (unsigned round = 0; round < kCardNameRounds; ++round) {
        for (const std::string_view name : kCardNames) {
            for (const char character : name) sum += ff_wtoupper(uint8_t(character));
        }
    }
    return sum;
}

}  // namespace bench
