/// The result file, "/ext/.update_result.json", that the update stage may leave behind:
/// {"manifest": path, "errors": [text, ...]}. A stage that applied all it was given lists no
/// errors; one that writes no file at all is taken as having applied it.
#pragma once

#include <cstddef>

struct Storage;

inline constexpr char kUpdaterStageResultPath[] = "/ext/.update_result.json";

/// Puts the stage's first error into `error`, cut to `size`, and answers true when the last
/// hand-over left a result that lists one.
bool updater_stage_result_read_error(Storage* storage, char* error, size_t size);

/// Forgets the last result, before the next hand-over. True when it is gone, also when there was
/// none.
bool updater_stage_result_delete(Storage* storage);
