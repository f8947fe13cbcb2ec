/// Flashes the radio co-processor through its serial boot loader.
///
/// A run resets the co-processor into its boot loader, walks its menu on the co-processor's second
/// serial port (borrowed from the log store), sends the RPS image by Kermit and waits for the boot
/// loader's verdict. Whatever the result, the co-processor is then reset into its own firmware and
/// the log store gets its port back.
///
/// One thread: the one that allocates the flasher runs it, and a run blocks that thread until it
/// ends. The progress callback is called on it too.
#pragma once

#include <cstdint>

#include "lib/daxo/core/string.h"

struct SlUpdater;

enum SlUpdaterStatus : uint8_t {
    SlUpdaterStatusOk,
    SlUpdaterStatusFileNotFound,  ///< The co-processor was not touched.
    SlUpdaterStatusFailure,
    SlUpdaterStatusPortBusy,  ///< Another flasher holds the port; the co-processor was not touched.
    SlUpdaterStatusStopped,   ///< `sl_updater_request_stop` ended the run before the install.
};

enum SlUpdaterProgressPhase : uint8_t {
    SlUpdaterProgressPhaseUploading,
    SlUpdaterProgressPhaseAwaitingInstall,
    SlUpdaterProgressPhaseNone,
};

using SlUpdaterProgressCallback = void (*)(SlUpdaterProgressPhase phase, uint8_t percentage,
                                           void* context);

/// The speed table's rows: 921600, 460800, 230400, 115200, 38400 and 9600 baud.
inline constexpr uint8_t kSlUpdaterSlowestThrottle = 5;

SlUpdater* sl_updater_alloc();
void sl_updater_free(SlUpdater* updater);

void sl_updater_set_progress_callback(SlUpdater* updater, SlUpdaterProgressCallback callback,
                                      void* context);

/// Flashes the image at `firmware_path`: the radio stack when `is_stack_image`, else the
/// co-processor's application. The boot loader gets `install_timeout_seconds` for its install after
/// the upload; `baud_throttle` is the speed table's row. A null path, a throttle above the slowest
/// row or a flasher that is already running stop the system.
SlUpdaterStatus sl_updater_run(SlUpdater* updater, const char* firmware_path, bool is_stack_image,
                               uint8_t install_timeout_seconds, uint8_t baud_throttle);

/// Asks the boot loader for its version line, which is put into `version`.
SlUpdaterStatus sl_update_probe(SlUpdater* updater, uint8_t baud_throttle, DaxoString* version);

/// Ends the running run, and every later one of this flasher, within 100 ms: only until the image
/// has been sent, since a co-processor reset while its boot loader installs could leave no image
/// at all. The run then gives `SlUpdaterStatusStopped`. Any thread.
void sl_updater_request_stop(SlUpdater* updater);

/// True while the co-processor is being flashed, from a series' first run to its last: it then
/// answers no link frames, and only a restart brings the link back. Any thread.
bool sl_updater_is_flashing();

/// Brackets a series of runs, so that the pause between two of them counts as flashing too. They
/// nest.
void sl_updater_flashing_begin();
void sl_updater_flashing_end();
