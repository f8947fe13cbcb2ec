/// The shell's updates: the "update" command's pieces, shared with its tests.
#pragma once

#include "applications/system/updater_cli/sl_updater.h"

/// One attempt at flashing the co-processor with the RPS image at `path`, at the speed table's row
/// `baud_throttle_ratio`, printing its progress. On the calling thread.
SlUpdaterStatus updater_cli_execute(const char* path, bool is_stack_image,
                                    uint8_t baud_throttle_ratio);
