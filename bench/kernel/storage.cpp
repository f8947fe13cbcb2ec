// Sequential file transfers beside the card driver's own, in device time.

#include "bench/kernel/figures.h"
#include "sim/board/factory_image.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"
#include "tests/unit/harness/volumes.h"

namespace {

constexpr size_t kSectorSize = 512;
constexpr size_t kPieceBytes = 64 * 1024;
// 128 sectors to a piece. With 128 pieces a run moves 8 MiB, or 16384 sectors.
constexpr uint32_t kPieceSectors = kPieceBytes / kSectorSize;
constexpr uint32_t kPieces = 128;
// The driver's runs write straight to sectors from the middle of the card on, past the file
// system, so whatever lies there is overwritten.
constexpr uint32_t kUnusedSector = sim::kCardSectors / 2;
constexpr size_t kTimeoutMs = 10'000;

// Calls move with the piece numbers 0 to 127 and divides the total by the time on the device's
// clock, not the host's. 8388608 bytes in 2 s give about 4.2.
double megabytes_per_second(const std::function<void(uint32_t piece)>& move) {
    const sim::Clock& clock = test::device().machine.clock;
    const sim::Time start = clock.now();
    for (uint32_t piece = 0; piece < kPieces; ++piece) move(piece);
    return kPieces * kPieceBytes / 1e6 / std::chrono::duration<double>(clock.now() - start).count();
}

// The share relates the file's speed to the raw one: 3 MB/s against 4 is 75 %, above the bound of
// 70.
void report(const std::string& what, double file, double driver) {
    bench::report("Storage: " + what + " a file", file, "MB/s");
    bench::report("Storage: " + what + ", share of the card driver's speed", 100 * file / driver,
                  "%", bench::at_least(70));
}

TEST(StorageSpeed, Sequential) {
    const OwnedFile file{test::start_storage()};
    daxo_delay_ms(2000);  // From here on the power service leaves the card alone.
    auto* buffer = static_cast<uint8_t*>(pvPortMalloc(kPieceBytes));

    const double driver_write = megabytes_per_second([&](uint32_t piece) {
        const uint32_t sector = kUnusedSector + piece * kPieceSectors;
        // The driver's calls return false on success, hence the inverted check.
        EXPECT_FALSE(daxo_hal_sdmmc_write_blocks(buffer, sector, kPieceSectors, kTimeoutMs));
    });
    const double driver_read = megabytes_per_second([&](uint32_t piece) {
        const uint32_t sector = kUnusedSector + piece * kPieceSectors;
        EXPECT_FALSE(daxo_hal_sdmmc_read_blocks(buffer, sector, kPieceSectors, kTimeoutMs));
    });

    ASSERT_TRUE(storage_file_open(file, "/ext/large", FSAM_READ_WRITE, FSOM_CREATE_NEW));
    const double write = megabytes_per_second(
        [&](uint32_t) { EXPECT_EQ(storage_file_write(file, buffer, kPieceBytes), kPieceBytes); });
    // Writing has left the position at the end of the file, where a read would find nothing. The
    // same handle was opened for both directions.
    ASSERT_TRUE(storage_file_seek(file, 0, true));
    const double read = megabytes_per_second(
        [&](uint32_t) { EXPECT_EQ(storage_file_read(file, buffer, kPieceBytes), kPieceBytes); });

    report("writing", write, driver_write);
    report("reading", read, driver_read);
}

}  // namespace
