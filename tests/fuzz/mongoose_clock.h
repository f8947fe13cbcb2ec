// Mongoose's clock in the fuzz targets, which stands still unless moved.
#pragma once

#include <cstdint>

void fuzz_advance_clock(uint64_t ms);
