#pragma once

#include "applications/services/network/network.h"

struct mg_connection;

/// Whether the client called that interface's IPv4 address.
bool is_connection_on_netif(const mg_connection* conn, NetworkNetif id);

/// Whether the client is the device itself.
bool is_connection_local(const mg_connection* conn);
