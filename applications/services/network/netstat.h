/// How full the IP stack's pools are, for servers that refuse work before they run dry.
#pragma once

#include <cstdint>

enum NetstatLog : uint8_t {
    NetstatLogNever,
    NetstatLogOnOverload,  ///< A warning for each overloaded pool.
    NetstatLogMAX,
};

/// Whether 85 percent or more of a watched pool is in use. Takes the core lock, so it is not for
/// lwIP's callbacks.
bool netstat_is_overloaded(NetstatLog log);

/// Whether the pool of exactly that name is watched.
bool netstat_is_pool_monitored(const char* pool_name);
