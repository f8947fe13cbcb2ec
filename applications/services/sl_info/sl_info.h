/// What the radio co-processor reports about itself, once per boot: a list of keys and values.
#pragma once

#include <cstdint>

struct SlInfo;

inline constexpr char RECORD_SL_INFO[] = "sl_info";

enum SlInfoStatus : uint8_t {
    SlInfoStatusOk,
    SlInfoStatusNotReady,  ///< The report is not complete, and with a broken link never will be.
    SlInfoStatusNotFound,
};

/// Points `value` to the text of the first item with just that key; the text stays valid for good.
/// On failure `value` is untouched. Any thread; never waits.
SlInfoStatus sl_info_get_value(const SlInfo* instance, const char* key, const char** value);
