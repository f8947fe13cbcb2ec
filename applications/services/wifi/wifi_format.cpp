/*
 * Writes BSSIDs and IP addresses as text into the caller's buffer. The BSSID and IPv4 forms take
 * one snprintf each. IPv6 is first put together in a temporary string, because its length varies:
 * longest_zero_run picks the groups that "::" stands for, and append_groups writes those before
 * and after them.
 */
#include "applications/services/wifi/wifi_format.h"

#include <cstdio>

#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kGroups = 8;

struct Run {
    size_t start = 0;
    size_t length = 0;
};

/// The first of the longest runs of zero groups.
Run longest_zero_run(const WifiIpv6& address) {
    Run best;
    size_t length = 0;
    for (size_t group = 0; group < kGroups; ++group) {
        length = address.words[group] ? 0 : length + 1;
        // The strict comparison keeps the first of two equal runs. In 2001:db8:0:0:0:0:0:1 the run
        // reaches 5 at group 6, so it starts at 6 + 1 - 5 = 2.
        if (length > best.length) best = {group + 1 - length, length};
    }
    return best;
}

void append_groups(DaxoString* text, const WifiIpv6& address, size_t first, size_t end) {
    for (size_t group = first; group < end; ++group) {
        // High byte first, whatever the CPU's own order: 0x20, 0x01 gives 2001.
        const uint16_t value = address.bytes[2 * group] << 8 | address.bytes[2 * group + 1];
        daxo_string_cat_printf(text, group == first ? "%hx" : ":%hx", value);
    }
}

}  // namespace

void wifi_format_bssid(const uint8_t* bssid, char* text, size_t size) {
    daxo_check(bssid && text);
    snprintf(text, size, "%02hhX:%02hhX:%02hhX:%02hhX:%02hhX:%02hhX", bssid[0], bssid[1], bssid[2],
             bssid[3], bssid[4], bssid[5]);
}

void wifi_format_ipv4(const WifiIpv4* address, char* text, size_t size) {
    daxo_check(address && text);
    const uint8_t* bytes = address->bytes;
    snprintf(text, size, "%hhu.%hhu.%hhu.%hhu", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void wifi_format_ipv6(const WifiIpv6* address, char* text, size_t size) {
    daxo_check(address && text);
    const daxo::String whole;
    const Run zeros = longest_zero_run(*address);
    // A lone zero group stays "0". With all eight groups zero, both appends add nothing and the
    // text is "::".
    if (zeros.length >= 2) {
        append_groups(whole, *address, 0, zeros.start);
        daxo_string_cat_str(whole, "::");
        append_groups(whole, *address, zeros.start + zeros.length, kGroups);
    } else {
        append_groups(whole, *address, 0, kGroups);
    }
    snprintf(text, size, "%s", whole.c_str());
}
