#pragma once

#include <lwip/memp.h>
#include <lwip/stats.h>

#include <cstdint>

/// The share of a pool that is in use, rounded down; 0 for a pool without elements.
inline uint32_t pool_use_percent(const stats_mem& pool) {
    return pool.avail == 0 ? 0 : pool.used * 100 / pool.avail;
}
