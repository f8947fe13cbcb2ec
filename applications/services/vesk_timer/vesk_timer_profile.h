/// A profile: what a run starts from, and the document in which it leaves the device.
#pragma once

#include "applications/services/vesk_timer/vesk_timer_common.h"

inline constexpr size_t kVeskTimerTitleLength = 128;

enum VeskTimerProfileId : uint8_t {
    VeskTimerProfileIdVesk,
    VeskTimerProfileIdCustom,
    VeskTimerProfileIdMax,
};

struct VeskTimerMetadata {
    int32_t sort_order;
    char title[kVeskTimerTitleLength + 1];
    char card_id[kVeskTimerCardIdLength + 1];  ///< A UUID.
};

struct VeskTimerProfile {
    VeskAppConfig app_config;
    VeskTimerConfig timer_config;
    VeskTimerMetadata metadata;
    int64_t timestamp_ms;  ///< Unix time of the last change. The newest profile wins.
};

/// "vesk" or "custom". Any other id stops the system.
const char* vesk_timer_get_profile_name(VeskTimerProfileId id);

bool vesk_timer_profile_is_valid(const VeskTimerProfile* profile);

/// The caller releases the text with `free`.
char* vesk_timer_profile_serialize(const VeskTimerProfile* profile);

/// Does not validate. Texts are cut to their fields, between characters. A document without
/// "zelpora_settings" gives an empty `app_config`.
bool vesk_timer_profile_deserialize(VeskTimerProfile* profile, const char* text, size_t length);
