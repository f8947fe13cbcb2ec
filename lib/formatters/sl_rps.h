/// Text forms of what the radio co-processor's firmware images carry.
#pragma once

#include <cstdint>

struct DaxoString;

/// The version of the network processor's firmware.
struct SlRpsNwpVersion {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
    uint8_t build;
    uint8_t security;
    uint8_t rom_id;
    uint8_t chip_id;
    uint8_t customer_id;
};
static_assert(sizeof(SlRpsNwpVersion) == 8);

/// Sets `string` to the version as the co-processor reports it in "sl_nwp_firmware".
void sl_rps_format_nwp_version(DaxoString* string, const SlRpsNwpVersion* data);
