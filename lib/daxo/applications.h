/// The tables of services, start-up hooks, apps and shell commands.
///
/// The build generates them from the rows that each folder declares in its CMakeLists.txt
/// (`tools/cmake/tables.cmake`).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/daxo/core/base.h"
#include "lib/daxo/core/string.h"
#include "lib/daxo/core/thread.h"

struct PipeSide;

enum PellarnInternalApplicationFlag : uint8_t {
    PellarnInternalApplicationFlagDefault = 0,
    PellarnInternalApplicationFlagInsomniaSafe = 1,
};

struct PellarnInternalApplication {
    DaxoThreadCallback app;
    const char* name;
    const char* appid;  ///< Selects the thread's "/data" and "/assets" folders.
    size_t stack_size;
    PellarnInternalApplicationFlag flags;
};

struct PellarnInternalOnStartHook {
    void (*callback)();
    size_t stack_size;
};

enum CliCommandFlag : uint8_t {
    CliCommandFlagDefault = 0,
    CliCommandFlagParallelUnsafe = 1,
    CliCommandFlagInsomniaSafe = 2,
    CliCommandFlagDontAttachStdio = 4,
    CliCommandFlagUseShellThread = 8,
    CliCommandFlagExclusive = 16,
    CliCommandFlagExternal = 32,
};
DAXO_FLAGS(CliCommandFlag);

/// Runs a shell command. `args` is the line behind the command word and may be consumed.
using CliCommandExecuteCallback = void (*)(PipeSide* pipe, DaxoString* args, void* context);

struct PellarnInternalCommandApplication {
    CliCommandExecuteCallback callback;
    const char* name;
    size_t stack_size;
    CliCommandFlag flags;
};

extern const PellarnInternalApplication PELLARN_SERVICES[];
extern const size_t PELLARN_SERVICES_COUNT;

extern const PellarnInternalOnStartHook PELLARN_ON_SYSTEM_START[];
extern const size_t PELLARN_ON_SYSTEM_START_COUNT;

extern const PellarnInternalApplication PELLARN_APPS[];
extern const size_t PELLARN_APPS_COUNT;

extern const PellarnInternalApplication PELLARN_SYSTEM_APPS[];
extern const size_t PELLARN_SYSTEM_APPS_COUNT;

extern const PellarnInternalApplication PELLARN_SETTINGS_APPS[];
extern const size_t PELLARN_SETTINGS_APPS_COUNT;

extern const PellarnInternalApplication PELLARN_DEBUG_APPS[];
extern const size_t PELLARN_DEBUG_APPS_COUNT;

extern const PellarnInternalCommandApplication PELLARN_CLI_COMMANDS[];
extern const size_t PELLARN_CLI_COMMANDS_COUNT;

/// The app that the loader starts by itself; empty for none.
extern const char PELLARN_AUTORUN_APP_NAME[];
