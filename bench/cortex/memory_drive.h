/// Files in memory for the benches: the graphics library's drive 'C', and the storage calls that
/// the views make, in place of the card and the storage service.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "lib/graphics/lvgl.h"

namespace bench {

struct MemoryFile {
    const char* path = "";
    std::span<const uint8_t> data;
};

/// Replaces what the drive holds. The data must outlive the files' use.
void put_files(std::initializer_list<MemoryFile> files);

/// For `lv_fs_drv_register`, once.
lv_fs_drv_t* memory_drive();

/// The bytes written to files through the record "storage" since the start.
uint64_t written_bytes();

/// Makes the record "storage" for as long as it lives, whose files are the drive's; what is written
/// through it is counted and dropped.
class StorageRecord {
public:
    StorageRecord();
    ~StorageRecord();
};

}  // namespace bench

/// The assets that the benches draw, as the assets build makes them (assets.S).
#define BENCH_ASSET(name)                           \
    extern "C" const uint8_t name[], name##_end[];  \
    inline std::span<const uint8_t> name##_data() { \
        return {name, name##_end};                  \
    }

BENCH_ASSET(regular_font)
BENCH_ASSET(condensed_font)
BENCH_ASSET(superscript_font)
BENCH_ASSET(large_font)
BENCH_ASSET(badge_image)
BENCH_ASSET(info_image)
BENCH_ASSET(spinner_animation)
BENCH_ASSET(wave_animation)
