#include "applications/system/updater/stage_result.h"

#include <cstdio>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"

namespace {

constexpr size_t kMaxResultSize = 4096;
// An object with an array of texts.
constexpr size_t kResultDepth = 2;

}  // namespace

bool updater_stage_result_read_error(Storage* storage, char* error, size_t size) {
    daxo_check(storage && error && size > 0);
    const daxo::String text{storage_simply_read_entire_file_to_string(
        storage, kUpdaterStageResultPath, kMaxResultSize)};
    if (!text) return false;
    const JsonDocument result = json_parse(text.view(), kResultDepth);
    if (!result) {
        snprintf(error, size, "%s", "unreadable result");
        return true;
    }
    const cJSON* errors = cJSON_GetObjectItemCaseSensitive(result, "errors");
    if (!cJSON_IsArray(errors) || cJSON_GetArraySize(errors) == 0) return false;
    const char* first = cJSON_GetStringValue(cJSON_GetArrayItem(errors, 0));
    snprintf(error, size, "%s", first ? first : "unknown error");
    return true;
}

bool updater_stage_result_delete(Storage* storage) {
    daxo_check(storage);
    const FS_Error error = storage_common_remove(storage, kUpdaterStageResultPath);
    return error == FSE_OK || error == FSE_NOT_EXIST;
}
