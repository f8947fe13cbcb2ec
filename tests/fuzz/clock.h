// The clock of the fuzz targets (`mg_millis`, `daxo_get_tick`), which stands still unless moved.
#pragma once

#include <cstdint>

void fuzz_advance_clock(uint64_t ms);
