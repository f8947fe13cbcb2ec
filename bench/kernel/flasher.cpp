// The co-processor's upload through its boot loader, beside the wire's own byte rate.
#include "applications/system/updater_cli/sl_updater.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/volumes.h"

namespace {

// Zero stands for a moment not yet reached.
struct Upload {
    sim::Time started{};
    sim::Time ended{};
};

// Only the first report of each phase is kept, so later progress within the upload does not move
// its start. What comes before the first uploading report, or after the wait for installation
// begins, stays out of the figure.
void on_progress(SlUpdaterProgressPhase phase, uint8_t, void* context) {
    auto* upload = static_cast<Upload*>(context);
    const sim::Time now = test::device().machine.clock.now();
    if (phase == SlUpdaterProgressPhaseUploading && upload->started == sim::Time{}) {
        upload->started = now;
    }
    if (phase == SlUpdaterProgressPhaseAwaitingInstall && upload->ended == sim::Time{}) {
        upload->ended = now;
    }
}

TEST(Flasher, UploadRateAt921600Baud) {
    constexpr size_t kImageSize = 1024 * 1024;
    // Each byte takes ten bits with its start and stop bits, which makes 92,160 bytes per second.
    constexpr double kWireBytesPerSecond = 921600 / 10.0;  // 8N1
    test::start_system();
    test::write_file("/ext/radio.rps", test::random_bytes(kImageSize));

    Upload upload;
    SlUpdater* updater = sl_updater_alloc();
    sl_updater_set_progress_callback(updater, on_progress, &upload);
    ASSERT_EQ(sl_updater_run(updater, "/ext/radio.rps", false, 15, 0), SlUpdaterStatusOk);
    sl_updater_free(updater);

    const double seconds = (upload.ended - upload.started) / 1us / 1e6;
    // At the full rate 1 MiB takes about 11.4 s, so 70% allows about 16.3 s.
    bench::report("Flasher: 1 MiB upload at 921600 baud, share of the wire's byte rate",
                  100 * kImageSize / seconds / kWireBytesPerSecond, "%", bench::at_least(70));
}

}  // namespace
