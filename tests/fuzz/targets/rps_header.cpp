// The header of a radio stack image (RPS) in an update bundle: the version that the updater reads
// from it, compared with the one the co-processor runs, decides whether the image is flashed. The
// expected answer comes from the layout and text form that the co-processor's documents give.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "applications/services/sl_info/sl_info.h"
#include "applications/services/storage/storage.h"
#include "applications/system/updater/rps_version.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kPath[] = "/ext/update/1.2.3/radio.rps";
constexpr char kRunning[] = "91a.2.3.1.4.0.7";
int card;     // The storage record: only its address counts.
int sl_info;  // The co-processor's report.

/// What the co-processor would report for the image, if its header is whole.
std::string expected_version(const uint8_t* data, size_t size) {
    if (size < 48) return {};
    const uint8_t build = data[12], security = data[13], minor = data[14], major = data[15];
    const uint8_t patch = data[44], customer = data[45], rom = data[46], chip = data[47];
    char text[64];
    snprintf(text, sizeof text, "%x%x.%u.%u.%u.%u.%u.%u", chip, rom, major, minor, security, patch,
             customer, build);
    return text;
}

}  // namespace

void* fuzz_record(const char* name) {
    const std::string_view wanted{name};
    return wanted == RECORD_STORAGE ? &card : wanted == RECORD_SL_INFO ? &sl_info : nullptr;
}

SlInfoStatus sl_info_get_value(const SlInfo*, const char* key, const char** value) {
    if (std::string_view{key} != "sl_nwp_firmware") return SlInfoStatusNotFound;
    *value = kRunning;
    return SlInfoStatusOk;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put(kPath, {reinterpret_cast<const char*>(data), size});
    const std::string expected = expected_version(data, size);
    daxo_check(updater_nwp_session_is_current_version(kPath) ==
               (expected.empty() || expected != kRunning));
    return 0;
}
