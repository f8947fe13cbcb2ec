#pragma once

#include <cstddef>
#include <cstdint>

struct File;

using FileCrcProgressCb = void (*)(uint8_t percent, void* context);

/// The CRC-32 of IEEE 802.3. Start with 0; pass a result back in to continue it.
uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size);

/// The CRC-32 of a whole open file, or of what could be read of it. `progress_cb`, if given, is
/// called after every full 512 bytes. A file that cannot be rewound stops the system.
uint32_t crc32_calc_file(File* file, FileCrcProgressCb progress_cb, void* context);
