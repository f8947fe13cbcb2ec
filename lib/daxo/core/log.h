/// The log: framed, coloured lines, filtered by one level and handed to every registered handler.
#pragma once

#include <cinttypes>

#include "lib/daxo/core/base.h"

enum DaxoLogLevel : uint8_t {
    DaxoLogLevelDefault,  ///< Stands for Info.
    DaxoLogLevelNone,
    DaxoLogLevelError,
    DaxoLogLevelWarn,
    DaxoLogLevelInfo,
    DaxoLogLevelDebug,
    DaxoLogLevelTrace,
};

/// `DAXO_LOG_I(tag, format, ...)` writes one line. Lines from interrupts are dropped.
/// On the chip a line takes some 400 bytes of stack, 600 with a floating-point conversion.
#define DAXO_LOG_E(tag, ...) daxo_log_print_format(DaxoLogLevelError, tag, __VA_ARGS__)
#define DAXO_LOG_W(tag, ...) daxo_log_print_format(DaxoLogLevelWarn, tag, __VA_ARGS__)
#define DAXO_LOG_I(tag, ...) daxo_log_print_format(DaxoLogLevelInfo, tag, __VA_ARGS__)
#define DAXO_LOG_D(tag, ...) daxo_log_print_format(DaxoLogLevelDebug, tag, __VA_ARGS__)
#define DAXO_LOG_T(tag, ...) daxo_log_print_format(DaxoLogLevelTrace, tag, __VA_ARGS__)

DAXO_PRINTF(3, 4)
void daxo_log_print_format(DaxoLogLevel level, const char* tag, const char* format, ...);

/// Runs in the logging thread under the log's lock, or in an interrupt or a crash without it.
/// Every thread that logs waits for it.
using DaxoLogHandlerCallback = void (*)(const uint8_t* data, size_t size, void* context);

struct DaxoLogHandler {
    DaxoLogHandlerCallback callback;
    void* context;

    bool operator==(const DaxoLogHandler&) const = default;
};

void daxo_log_init();

/// The newest handler is called first. False when it is registered already.
bool daxo_log_add_handler(DaxoLogHandler handler);

/// False when it was not registered.
bool daxo_log_remove_handler(DaxoLogHandler handler);

/// Raw output, without frame or filter. Any context; in an interrupt or with interrupts masked it
/// is dropped while a thread is in the middle of a line.
void daxo_log_tx(const uint8_t* data, size_t size);
void daxo_log_puts(const char* text);
void daxo_log_putu32(uint32_t value);
void daxo_log_puthex32(uint32_t value);

void daxo_log_set_level(DaxoLogLevel level);
DaxoLogLevel daxo_log_get_level();

struct DaxoLogLevelDescription {
    const char* str;
    DaxoLogLevel level;
};

inline constexpr DaxoLogLevelDescription DAXO_LOG_LEVEL_DESCRIPTIONS[] = {
    {"default", DaxoLogLevelDefault}, {"none", DaxoLogLevelNone}, {"error", DaxoLogLevelError},
    {"warn", DaxoLogLevelWarn},       {"info", DaxoLogLevelInfo}, {"debug", DaxoLogLevelDebug},
    {"trace", DaxoLogLevelTrace},
};

/// Exact matches in the table above; false when there is none.
bool daxo_log_level_to_string(DaxoLogLevel level, const char** text);
bool daxo_log_level_from_string(const char* text, DaxoLogLevel* level);
