// lwIP's socket options on the host's definitions, for the web server's connections.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "tests/fuzz/web/lwip/lwip/ip_addr.h"

extern "C" int lwip_setsockopt(int socket, int level, int option, const void* value,
                               socklen_t size);
