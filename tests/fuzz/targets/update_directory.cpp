// The update directory that a check downloads, read from the card as the updater reads it: what
// it finds for this board is a bundle of the board's type with a URL and a SHA-256 digest, which
// the device holds in lower case as it computes its own.
#include <cctype>
#include <string_view>

#include "applications/services/sl_info/sl_info.h"
#include "applications/services/storage/storage.h"
#include "applications/system/updater/directory.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kPath[] = "/ext/.update/directory.json";
int card;     // The storage record: only its address counts.
int sl_info;  // The co-processor's report.
bool is_signed;

}  // namespace

void* fuzz_record(const char* name) {
    const std::string_view wanted{name};
    return wanted == RECORD_STORAGE ? &card : wanted == RECORD_SL_INFO ? &sl_info : nullptr;
}

SlInfoStatus sl_info_get_value(const SlInfo*, const char* key, const char** value) {
    if (std::string_view{key} != "sl_m4_signature") return SlInfoStatusNotFound;
    *value = is_signed ? "true" : "false";
    return SlInfoStatusOk;
}

uint8_t daxo_hal_version_get_hw_target() {
    return 22;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    is_signed = data[0] == ' ';  // A space before the document: the co-processor runs signed code.
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put(kPath, {reinterpret_cast<const char*>(data), size});

    const daxo::String url, id, version, sha256, changelog;
    UpdateMetadata found{url, id, version, sha256, changelog};
    for (const char* channel : {"release", "beta"}) {
        if (!update_parser_metadata_parse(kPath, channel, &found)) continue;
        daxo_check(id.view() == channel && !url.view().empty());
        daxo_check(sha256.view().size() == 64);
        for (const char c : sha256.view()) daxo_check(isdigit(c) || (c >= 'a' && c <= 'f'));
    }
    return 0;
}
