/// The engine on an app thread: its arena, limits, halting, module loading, clock and zone.
#pragma once

#include <cstddef>

#include "applications/services/js_runner/js_runner.h"

struct JsRunnerApp;

/// What the engine needs besides the script's heap, with the whole script API made: measured on
/// the chip with room to spare.
inline constexpr size_t kJsContextAllowance = 64 * 1024;

/// The arena for a script heap of `heap_size` bytes on this port.
size_t js_engine_arena_size(size_t heap_size);

/// Makes the runtime and context in the app's arena. False when the arena cannot hold them.
bool js_engine_create(JsRunnerApp* app);

/// Frees every engine value and then the engine. The arena stays for the caller.
void js_engine_destroy(JsRunnerApp* app);

/// The check that the engine makes between steps of a script, and the runner between its jobs:
/// true once the run must end. It lets device time pass, and with it a request to end the run.
bool js_engine_halt_requested(JsRunnerApp* app);

/// Publishes the fatal byte and suspends the calling app thread for ever.
[[noreturn]] void js_runner_handle_fatal_error(JsRunnerFatal fatal);
