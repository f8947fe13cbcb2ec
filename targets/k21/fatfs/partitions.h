#pragma once

#include <cstdint>

/// The first partition, "/bkp": 256 MiB. The second, "/ext", takes the rest of the card.
inline constexpr uint32_t kBackupPartitionSectors = 0x80000;
