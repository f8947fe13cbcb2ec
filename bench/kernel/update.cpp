/*
 * Measures how long the download screen takes to appear on both displays once an update begins its
 * download. The update's state callback notes the device time of that event, and the test then
 * polls the two pictures: the back one for an icon read from its source file, the front one for a
 * progress bar. Both must show in the same poll for the wait to end.
 */
#include <fstream>
#include <sstream>

#include "applications/system/updater/updater.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/volumes.h"

namespace {

constexpr size_t kBackWidth = 160;
constexpr size_t kFrontWidth = 72;

/// The grid of an icon's source: '#' opaque white, '.' clear.
std::vector<std::string> icon(const char* path) {
    std::ifstream file{path};
    std::vector<std::string> rows;
    // Splits at whitespace, so each line of the grid must be free of spaces. A file that cannot be
    // opened gives no rows.
    for (std::string row; file >> row;) rows.push_back(row);
    return rows;
}

// Tries the grid at every position where it fits whole: one 12 cells wide is tried at left edges 0
// to 148. The grid needs at least one row, as the first gives the width.
bool back_shows(const std::vector<uint8_t>& picture, const std::vector<std::string>& grid) {
    const size_t height = picture.size() / kBackWidth;
    for (size_t top = 0; top + grid.size() <= height; ++top) {
        for (size_t left = 0; left + grid[0].size() <= kBackWidth; ++left) {
            bool is_match = true;
            for (size_t y = 0; y < grid.size() && is_match; ++y) {
                for (size_t x = 0; x < grid[y].size() && is_match; ++x) {
                    const char cell = grid[y][x];
                    const bool white = picture[(top + y) * kBackWidth + left + x] > 200;
                    // Cells other than '#' and '.' match anything. A '.' needs a pixel of 200 or
                    // less, so a blank white area does not pass for the icon.
                    if (cell == '#' || cell == '.') is_match = white == (cell == '#');
                }
            }
            if (is_match) return true;
        }
    }
    return false;
}

/// The front's progress bar: a lit track across nearly the whole width.
bool front_shows_bar(const std::vector<uint8_t>& picture) {
    const size_t height = picture.size() / (kFrontWidth * 3);
    // The search begins at row 9 and looks at columns 4 to 67. One dark pixel there rules the row
    // out, while any non-zero channel counts as lit.
    for (size_t y = 9; y < height; ++y) {
        bool is_track = true;
        for (size_t x = 4; x < kFrontWidth - 4 && is_track; ++x) {
            const uint8_t* pixel = &picture[(y * kFrontWidth + x) * 3];
            is_track = pixel[0] || pixel[1] || pixel[2];
        }
        if (is_track) return true;
    }
    return false;
}

TEST(Update, DownloadScreenFollowsTheFirstStep) {
    test::start_system();
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    ASSERT_TRUE(
        test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; }));
    // Served by the device's own web server.
    test::write_file("/ext/apps_assets/web_server/www/big.tar",
                     test::random_bytes(16 * 1024 * 1024));
    const std::string url = "http://127.0.0.1/big.tar";
    const auto grid = icon("assets/ext/apps_assets/update_ui/images/download_back_12x12.image.txt");
    sim::Device& device = test::device();

    // Static because the callback captures nothing. The zero value means that the download has not
    // begun.
    static sim::Time begun{};
    const daxo::Subscription<UpdaterUpdateState> subscription{
        updater_get_update_state(updater),
        {[](const UpdaterUpdateState& state, void*) {
             if (state.event == UpdaterUpdateEventActionBegin &&
                 state.action == UpdaterUpdateActionDownload) {
                 begun = test::device().machine.clock.now();
             }
         },
         nullptr}};
    // Started after the subscription, so that the begin event cannot be missed.
    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    updater_install_from_url(updater, url.c_str(), nullptr);
    ASSERT_TRUE(test::wait_until(
        [&] {
            // The start time is tested first, so a picture seen before the event cannot end the
            // wait and give a false duration.
            return begun != sim::Time{} && back_shows(device.board.oled.picture(), grid) &&
                   front_shows_bar(device.board.matrix.picture());
        },
        5s));
    bench::report("Update: download screen on both displays after the first step",
                  (device.machine.clock.now() - begun) / 1.0ms, "ms", bench::at_most(200));
    updater_abort_download(updater);
}

}  // namespace
