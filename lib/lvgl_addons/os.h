/// The graphics library's threads, mutexes and signals, on the runtime (lib/graphics/api/system.h).
#pragma once

#include <span>

#include "lib/daxo/core/base.h"

/// The threads that the library has started, its render thread among them.
std::span<const DaxoThreadId> lv_port_threads();
