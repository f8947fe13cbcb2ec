// Whether the card answers, what it holds, and how fast it writes and reads eight transfer sizes.
#include <array>
#include <cinttypes>
#include <memory>

#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "lib/storage_utils/dir_walk.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"

namespace {

constexpr char kVolume[] = "/ext";
constexpr char kTestFile[] = "/ext/benchmark.bin";
constexpr size_t kBlockSize = 512;
// In blocks of 512 bytes, so the transfers run from 512 bytes to 256 * 512 = 131072 bytes, or 128
// KiB.
constexpr std::array<size_t, 8> kBlockCounts = {1, 2, 5, 10, 50, 64, 128, 256};
constexpr uint32_t kTransfersPerPass = 10;

// Joins string literals at compile time, so the argument must be a literal; it may hold printf
// conversions. The colour is reset after the line break.
#define RED(text) ANSI_RED text "\r\n" ANSI_RESET

using Buffer = std::unique_ptr<uint8_t[]>;

// Each byte is the low eight bits of its index, so byte 255 is 255 and byte 256 is 0 again.
// read_pass() checks against the same rule and needs no copy of what was written.
Buffer test_data(size_t size) {
    Buffer buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
    for (size_t i = 0; i < size; ++i) buffer[i] = uint8_t(i);
    return buffer;
}

/// Times the transfers in processor cycles, which the device clock drives too.
class Stopwatch {
public:
    Stopwatch() : start_(daxo_hal_cpu_get_cycle_count()) {}

    /// Seconds for one of the transfers. The counter wraps, so a pass must take less than a period.
    float seconds_per_transfer() const {
        // Unsigned subtraction stays right across one wrap: from 0xFFFFFFF0 to 0x00000010 is 0x20,
        // or 32 cycles.
        const uint32_t cycles = daxo_hal_cpu_get_cycle_count() - start_;
        // Cycles become microseconds, then seconds, then the share of one transfer. At 100 cycles
        // per microsecond, 5,000,000 cycles are 50,000 us, or 0.05 s, and so 0.005 s for each of
        // ten transfers.
        return float(cycles) / float(daxo_hal_cpu_get_cycles_per_us()) / 1'000'000.0f /
               float(kTransfersPerPass);
    }

private:
    uint32_t start_;
};

void print_speed(const char* direction, size_t size, float seconds) {
    // For example, 65536 bytes in 0.005 s print as 5.000 ms, 12800.00 KiB/s and 12.50 MiB/s.
    const float kib_per_second = float(size) / seconds / 1024.0f;
    printf("%s %zu bytes took %0.3f ms, speed %0.2f KiB/s (%0.2f MiB/s)\r\n", direction, size,
           double(seconds * 1000.0f), double(kib_per_second), double(kib_per_second / 1024.0f));
}

void list_tree(Storage* storage) {
    printf("Listing /ext directory\r\n");
    const daxo::Owned<DirWalk, dir_walk_free> walk{dir_walk_alloc(storage)};
    uint32_t files = 0;
    uint32_t directories = 0;
    if (!dir_walk_open(walk, kVolume)) {
        printf(RED("Storage error: %s"), storage_error_get_desc(dir_walk_get_error(walk)));
    } else {
        FileInfo info;
        // Only the kind of each entry matters, so no path is asked for. Any result but DirWalkOK
        // ends the count, and the totals cover what was read up to then.
        while (dir_walk_read(walk, nullptr, &info) == DirWalkOK) {
            ++(file_info_is_dir(&info) ? directories : files);
        }
    }
    printf("Total files: %" PRIu32 "\r\n", files);
    printf("Total directories: %" PRIu32 "\r\n", directories);
}

void write_pass(Storage* storage, size_t blocks) {
    const OwnedFile file{storage};
    if (!storage_file_open(file, kTestFile, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        printf(RED("Failed to open file"));
        return;
    }
    const size_t size = blocks * kBlockSize;
    // The buffer is allocated and filled before the stopwatch starts, so the time covers the
    // storage calls alone.
    const Buffer data = test_data(size);
    const Stopwatch stopwatch;
    for (uint32_t i = 0; i < kTransfersPerPass; ++i) {
        const size_t written = storage_file_write(file, data.get(), size);
        if (written != size) {
            printf(RED("Tried to write %zu bytes, wrote %zu"), size, written);
            printf(RED("Failed to write %zu blocks"), blocks);
            return;
        }
    }
    print_speed("Write", size, stopwatch.seconds_per_transfer());
}

// Depends on write_pass() having just run with the same block count: its ten transfers leave
// enough data for ten full reads. After a short write, a read comes up short here and ends the
// pass.
void read_pass(Storage* storage, size_t blocks) {
    const OwnedFile file{storage};
    if (!storage_file_open(file, kTestFile, FSAM_READ, FSOM_OPEN_EXISTING)) {
        printf(RED("Failed to open file"));
        return;
    }
    const size_t size = blocks * kBlockSize;
    const Buffer data = std::make_unique_for_overwrite<uint8_t[]>(size);
    const Stopwatch stopwatch;
    for (uint32_t i = 0; i < kTransfersPerPass; ++i) {
        const size_t read = storage_file_read(file, data.get(), size);
        if (read != size) {
            printf(RED("Tried to read %zu bytes, read %zu"), size, read);
            printf(RED("Failed to read %zu blocks"), blocks);
            return;
        }
    }
    print_speed("Read", size, stopwatch.seconds_per_transfer());
    // Each read overwrote the buffer, so this checks the last transfer only. It runs after the
    // speed is printed, so checking costs no measured time, and it stops at the first wrong byte.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != uint8_t(i)) {
            printf(RED("Data mismatch at address %zu: %u != %u"), i, unsigned{data[i]},
                   unsigned{uint8_t(i)});
            break;
        }
    }
}

}  // namespace

void storage_benchmark(PipeSide* pipe, DaxoString*, void*) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    if (storage_sd_status(storage, kVolume) != FSE_OK) {
        printf(RED("SD card is dead"));
        return;
    }
    printf("SD card is alive\r\n");
    list_tree(storage);
    for (const size_t blocks : kBlockCounts) {
        // Asked once per size, so Ctrl+C or a closed session takes effect after the current write
        // and read passes finish.
        if (cli_is_pipe_broken_or_is_etx_next_char(pipe)) break;
        write_pass(storage, blocks);
        read_pass(storage, blocks);
    }
}
