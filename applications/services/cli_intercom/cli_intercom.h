/// Joins one pipe at a time to the radio co-processor's own shell.
#pragma once

#include <cstdint>

inline constexpr char RECORD_CLI_INTERCOM[] = "cli_intercom";

struct CliIntercom;
struct PipeSide;

enum CliIntercomSpawnStatus : uint8_t {
    CliIntercomSpawnStatusOk,
    CliIntercomSpawnStatusChannelTaken,
    CliIntercomSpawnStatusTimeout,
};

/// Opens a connection. The pipe side, which must not be attached to a loop, is the relay's until
/// the co-processor disconnects, the link fails or the pipe breaks.
CliIntercomSpawnStatus cli_intercom_spawn(CliIntercom* relay, PipeSide* pipe,
                                          bool close_pipe_on_detach);

/// Waits until there is no connection.
void cli_intercom_join(CliIntercom* relay);
