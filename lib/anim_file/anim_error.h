#pragma once

#include "lib/daxo/core/log.h"

namespace anim {

/// Logs a problem with the file and returns false. The reasons cost flash, so a build has them only
/// when it defines ANIM_FILE_DETAILED_ERRORS.
inline bool fail([[maybe_unused]] const char* reason) {
#ifdef ANIM_FILE_DETAILED_ERRORS
    DAXO_LOG_E("AnimFile", "%s", reason);
#else
    DAXO_LOG_E("AnimFile", "Error! Enable ANIM_FILE_DETAILED_ERRORS for detail");
#endif
    return false;
}

}  // namespace anim
