/// The one way to stop on a programming error: a report on the log outputs, then a reboot or a
/// halt.
///
/// Usable in any context, and never compiled out. A message is optional; a string literal survives
/// the reboot as the fault record.
#pragma once

#include "ports/cpu.h"

/// Stops the system: `daxo_crash()` or `daxo_crash("message")`.
#define daxo_crash(...) cpu_crash(DAXO_MESSAGE_OR(kDaxoCrashFatalError, __VA_ARGS__))

/// Stops the system unless `condition` holds.
#define daxo_check(condition, ...) DAXO_CRASH_UNLESS(condition, kDaxoCrashCheck, __VA_ARGS__)

/// The same, for a module's own invariants.
#define daxo_assert(condition, ...) DAXO_CRASH_UNLESS(condition, kDaxoCrashAssert, __VA_ARGS__)

/// The board's decision after a crash report: true reboots, false halts.
bool daxo_crash_handler(bool debugger_attached);

// Small numbers stand for the commonest messages, which saves a literal at each of those sites.
inline constexpr uintptr_t kDaxoCrashFatalError = 0;
inline constexpr uintptr_t kDaxoCrashAssert = 1;
inline constexpr uintptr_t kDaxoCrashCheck = 2;

#define DAXO_FIRST(first, ...) first
#define DAXO_MESSAGE_OR(code, ...) \
    DAXO_FIRST(__VA_OPT__((__VA_ARGS__), ) reinterpret_cast<const char*>(code), )

#define DAXO_CRASH_UNLESS(condition, code, ...)            \
    do {                                                   \
        if (__builtin_expect(!(condition), false)) {       \
            cpu_crash(DAXO_MESSAGE_OR(code, __VA_ARGS__)); \
        }                                                  \
    } while (false)
