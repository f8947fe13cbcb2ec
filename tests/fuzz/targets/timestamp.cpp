// ISO 8601 times from peers and documents, and what the device writes back.
#include <string>

#include "lib/datetime/datetime.h"
#include "lib/daxo/core/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DateTime moment{};
    if (!datetime_parse_timestamp(text.c_str(), &moment)) return 0;
    // A moment that was read is written in UTC and reads back as the same moment.
    LocalTime local{};
    local.dt = moment;
    char written[kDatetimeTimestampTextSize];
    datetime_format_timestamp(&local, written);
    DateTime again{};
    daxo_check(datetime_parse_timestamp(written, &again));
    daxo_check(datetime_datetime_to_timestamp(&again) == datetime_datetime_to_timestamp(&moment));
    return 0;
}
