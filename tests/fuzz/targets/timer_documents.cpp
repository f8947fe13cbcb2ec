// The focus timer's documents from outside (the API, the cloud and the card): a profile and a
// snapshot read, and what the device writes back from them reads again as the same document.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "applications/services/vesk_timer/vesk_timer_profile.h"
#include "applications/services/vesk_timer/vesk_timer_snapshot.h"
#include "lib/daxo/core/check.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

using Text = std::unique_ptr<char, decltype(&free)>;

/// What the device writes for a document it took, which must read back and write the same.
template <typename Document, typename Serialize, typename Deserialize>
void check_round_trip(const Document& document, Serialize serialize, Deserialize deserialize) {
    const Text first{serialize(&document), free};
    daxo_check(first);
    Document again{};
    daxo_check(deserialize(&again, first.get(), strlen(first.get())));
    const Text second{serialize(&again), free};
    daxo_check(second && strcmp(first.get(), second.get()) == 0);
}

}  // namespace

time_t daxo_hal_rtc_get_timestamp_ms() {
    return 1'767'225'600'000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);

    VeskTimerProfile profile{};
    if (vesk_timer_profile_deserialize(&profile, text, size) &&
        vesk_timer_profile_is_valid(&profile)) {
        check_round_trip(profile, vesk_timer_profile_serialize, vesk_timer_profile_deserialize);
    }
    VeskTimerSnapshot snapshot{};
    if (vesk_timer_snapshot_deserialize(&snapshot, text, size)) {
        daxo_check(vesk_timer_snapshot_is_valid(&snapshot));
        check_round_trip(snapshot, vesk_timer_snapshot_serialize, vesk_timer_snapshot_deserialize);
    }
    return 0;
}
