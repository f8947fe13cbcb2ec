#include <string_view>

#include "applications/services/sl_info/sl_info.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

namespace {

struct SlInfoSecurityMapping {
    const char* key;
    std::string_view value;
    bool value_means_enabled;
    uint32_t flag;
};

constexpr SlInfoSecurityMapping sl_security_mappings[] = {
    {"sl_nwp_signature", "true", true, kUpdaterSecurityNwpSigned},
    {"sl_m4_signature", "true", true, kUpdaterSecurityM4Signed},
    {"sl_nwp_encrypt", "none", false, kUpdaterSecurityNwpEncrypted},
    {"sl_m4_encrypt", "true", true, kUpdaterSecurityM4Encrypted},
};

}  // namespace

bool updater_get_active_security_flags(uint32_t* flags_out) {
    daxo_check(flags_out);
    const daxo::Record<SlInfo> info{RECORD_SL_INFO};
    *flags_out = 0;
    for (const SlInfoSecurityMapping& row : sl_security_mappings) {
        const char* value;
        const SlInfoStatus status = sl_info_get_value(info, row.key, &value);
        if (status == SlInfoStatusNotReady) return false;
        if (status == SlInfoStatusOk && (value == row.value) == row.value_means_enabled) {
            *flags_out |= row.flag;
        }
    }
    return true;
}
