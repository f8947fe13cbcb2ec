#pragma once

#include <lwip/tcp.h>

#include "applications/services/cli_socket/seat.h"
#include "lib/cli/registry.h"
#include "lib/daxo/bind.h"

/// Gives an accepted connection a shell, on threads that end with it. On the IP stack's thread;
/// returns what the accept callback must.
err_t cli_socket_client_start(tcp_pcb* socket, CliRegistry* registry, CliSeat seat);

/// Runs `job` on the IP stack's thread and waits for it.
void cli_socket_run_on_stack(daxo::Callback<void()> job);
