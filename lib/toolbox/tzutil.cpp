#include "lib/toolbox/tzutil.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "lib/daxo/core/check.h"

namespace {

TzutilTzInfo describe(const TimeZone& zone, const DateTime* dt) {
    utz_offset_t offset;
    const char* abbr_param = utz_get_current_offset(&zone, dt, &offset);
    return {zone.name, zone.abbr_formatter, abbr_param, offset};
}

}  // namespace

bool tzutil_get_info_by_name(const char* name, const DateTime* dt, TzutilTzInfo* out) {
    daxo_check(name && dt && out);
    TimeZone zone;
    if (!utz_get_zone_by_name(name, &zone)) return false;
    *out = describe(zone, dt);
    return true;
}

TzutilTzInfoList tzutil_compile_zone_list(const DateTime* dt) {
    daxo_check(dt);
    const auto zones = utz_get_zones();
    const std::span entries{new TzutilTzInfo[zones.size()], zones.size()};
    std::ranges::transform(zones, entries.begin(),
                           [dt](const TimeZone& zone) { return describe(zone, dt); });
    std::ranges::sort(entries, {}, [](const TzutilTzInfo& info) {
        return std::pair{utz_offset_to_minutes(info.offset), std::string_view{info.name}};
    });
    return {entries.data(), entries.size()};
}

void tzutil_info_list_free(const TzutilTzInfoList* list) {
    daxo_check(list);
    delete[] list->entries;
}

void tzutil_get_abbr(const TzutilTzInfo* info, char* buf, size_t buf_size) {
    daxo_check(info && buf);
    snprintf(buf, buf_size, info->abbr_formatter, info->abbr_param);
}
