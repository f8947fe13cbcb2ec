/*
 * Checks the two display services by what the simulated LED matrix and OLED show, and the front
 * display's encoder by the words it produces. The services are started on their own threads
 * without the rest of the system, except in the last case, so that the frames drawn are the case's
 * own. Drawing and settings are requests that a service handles later, which is why the cases wait
 * for a picture or collect the frames as they are written. Most of them concern the order of
 * events: frames that overlap a transfer, fades, sleep and wake, and full queues.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/encoder.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/front_display/staged_frame.h"
#include "applications/services/low_power/low_power.h"
#include "lib/graphics/lvgl.h"
#include "lodepng.h"
#include "sim/device.h"
#include "sim/panel/panel.h"
#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

// The entry points of the services, declared here so that a case can start just those it needs.
int32_t back_display_srv(void*);
int32_t front_display_srv(void*);
int32_t power_srv_app(void*);
int32_t storage_srv(void*);

namespace {

using testing::Each;
using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using Colours = sim::LedDrivers::Colours;

/// Alone, so that no GUI draws over the case's pictures.
void start_service(int32_t (*service)(void*)) {
    // The thread object is not deleted here, so it outlives this call and the service runs on
    // beside the case.
    new test::Thread([=] { service(nullptr); });
}

/// No two neighbours alike, and every value somewhere.
Bytes noise(size_t size) {
    Bytes bytes(size);
    // The step 37 is odd, so 256 bytes in a row would pass through every value. Adding 1 after
    // each 251 bytes keeps the pattern from repeating at a fixed distance: bytes 250 and 251 are
    // 34 and 72.
    for (size_t i = 0; i < size; ++i) bytes[i] = i * 37 + i / 251;
    return bytes;
}

/// What the panel page serves at `path`, read by a PNG decoder that is not the panel's.
Bytes served_picture(const sim::Panel& panel, const char* path, LodePNGColorType colours) {
    const std::string png = panel.answer("GET", path).body;
    unsigned char* pixels = nullptr;
    unsigned width = 0, height = 0;
    const unsigned error =
        lodepng_decode_memory(&pixels, &width, &height,
                              reinterpret_cast<const uint8_t*>(png.data()), png.size(), colours, 8);
    if (error) ADD_FAILURE() << path << " is no PNG: " << error;
    // After a decoding error the size is 0, so nothing is read through the pixel pointer and the
    // caller gets an empty picture. Otherwise there are three bytes to a pixel for RGB and one for
    // grey.
    const size_t size = error ? 0 : width * height * (colours == LCT_RGB ? 3 : 1);
    Bytes picture(pixels, pixels + size);
    lv_free(pixels);  // The decoder allocates as the graphics library does.
    return picture;
}

class FrontDisplay : public testing::Test {
protected:
    void start() {
        for (auto service : {storage_srv, power_srv_app, front_display_srv}) start_service(service);
        display = daxo::Record<FrontDisplaySrv>{RECORD_FRONT_DISPLAY};
    }

    /// Starts, shows white, and from then on notes each frame's brightness.
    void start_white() {
        // White at full brightness gives the greatest pulse width, 65535, so dividing a width by
        // 655.35 yields the brightness in percent. The listener is added only after white is
        // visible, which leaves the frames of the start out of `percents`.
        start();
        ASSERT_TRUE(test::wait_until([&] { return matrix.lit(); }));
        fill(255);
        ASSERT_TRUE(shows(255));
        noting_percents = matrix.drivers.frame_written.listen_scoped([this] {
            percents.push_back(std::lround(matrix.drivers.widths(0, 0, 0)[0] / 655.35));
        });
    }

    void fill(uint8_t value) {
        // The buffer lives only until the end of this statement, so the service must be done with
        // it when the call returns.
        front_display_draw(display, Bytes(kFrontDisplayFrameSize, value).data());
    }

    /// Waits until the whole matrix shows `value`.
    bool shows(uint8_t value) {
        return test::wait_until([&] {
            return std::ranges::count(matrix.picture(), value) == std::ssize(matrix.picture());
        });
    }

    /// The frames from now until one at `last`, and any that follow it within 50 ms.
    std::vector<int> frames_until(int last) {
        EXPECT_TRUE(test::wait_until([&] { return !percents.empty() && percents.back() == last; }))
            << testing::PrintToString(percents);
        daxo_delay_ms(50);
        // Hands the list over and leaves it empty, so the next call sees only newer frames.
        return std::exchange(percents, {});
    }

    sim::LedMatrix& matrix = test::device().board.matrix;
    FrontDisplaySrv* display = nullptr;
    std::vector<int> percents;
    // Declared after `percents` and therefore destroyed before it, so no late frame is noted in a
    // vector that is gone.
    sim::Listening noting_percents;
};

TEST_F(FrontDisplay, ShowsEachPixelAfterGammaAndBrightness) {
    start_white();
    const sim::Panel panel{test::device()};
    const Bytes frame = noise(kFrontDisplayFrameSize);
    front_display_draw(display, frame.data());

    for (const uint8_t brightness : {0, 5, 50, 100, 150}) {
        SCOPED_TRACE(+brightness);
        front_display_set_brightness(display, {brightness});
        // A brightness of 150 must look like 100.
        const double share = std::min<int>(brightness, 100) / 100.0;
        // The frame is blue, green, red; the LEDs and the picture are red, green, blue. The width
        // is rounded up, in single precision.
        const auto led_of = [](size_t i) { return std::pair{i / 3, 2 - i % 3}; };
        // At brightness 50 a byte of 255 gives 65535 * 0.5, about 32768, and the exponent is 2.65;
        // at 100 it is 2.8. A width rounded up lies up to 1 above the exact value, so half a step
        // is added and the tolerance is 0.5, with 0.02 more for single precision.
        const auto width_of = [&](size_t i) {
            return 65535 * share * std::pow(frame[i] / 255.0, 2.5 + 0.3 * share) + 0.5;
        };
        // The frame may still be on its way with the old brightness, so this waits until all
        // widths fit. The asserts further down repeat the comparison to name the byte that does
        // not.
        ASSERT_TRUE(test::wait_until([&] {
            const std::vector<Colours> leds = matrix.widths();
            for (size_t i = 0; i < frame.size(); ++i) {
                const auto [led, colour] = led_of(i);
                if (std::abs(leds[led][colour] - width_of(i)) > 0.52) return false;
            }
            return true;
        }));
        const std::vector<Colours> leds = matrix.widths();
        const Bytes picture = served_picture(panel, "/front.png", LCT_RGB);
        ASSERT_EQ(picture.size(), frame.size());
        for (size_t i = 0; i < frame.size(); ++i) {
            const auto [led, colour] = led_of(i);
            ASSERT_NEAR(leds[led][colour], width_of(i), 0.52) << i;
            // As an eye sees it, whose gamma the page takes as 2.8.
            const double seen = 255 * std::pow(leds[led][colour] / 65535.0, 1 / 2.8);
            ASSERT_NEAR(picture[led * 3 + colour], seen, 1) << i;
        }
    }

    // At full brightness the eye's gamma undoes the firmware's, so the picture is the frame.
    const Bytes picture = served_picture(panel, "/front.png", LCT_RGB);
    for (size_t i = 0; i < frame.size(); ++i) {
        // The index turns the order of colours around within a pixel: byte 3 of the frame is found
        // at 5 of the picture. Dark values from 1 to 7 have only a few width steps to go by, 7
        // giving about 2.8 and so 3, which is why they may be off by up to 3 while all others must
        // match exactly.
        const int seen = picture[i / 3 * 3 + 2 - i % 3];
        ASSERT_NEAR(seen, frame[i], frame[i] > 0 && frame[i] < 8 ? 3 : 0) << i;
    }
}

TEST_F(FrontDisplay, ConfiguresTheChipsAndClearsThemBeforeAnyRowIsOn) {
    int dark_frames = 0;
    int vsyncs = 0;
    // Both listeners are in place before the service starts, so they count from the first frame
    // and pulse on.
    const sim::Listening frames =
        matrix.drivers.frame_written.listen_scoped([&] { dark_frames += !matrix.lit(); });
    const sim::Listening vsync = matrix.drivers.vsync.listen_scoped([&] { ++vsyncs; });
    start_white();
    EXPECT_GE(dark_frames, 12);
    EXPECT_EQ(vsyncs, 10);
    for (unsigned chip = 0; chip < 3; ++chip) {
        EXPECT_THAT(matrix.drivers.configuration(chip, 1), Each(0x1730));
        EXPECT_THAT(matrix.drivers.configuration(chip, 2), ElementsAre(0x7FFF, 0x73FF, 0x5FFF));
        EXPECT_THAT(matrix.drivers.configuration(chip, 3), Each(0x41F7));
        EXPECT_THAT(matrix.drivers.configuration(chip, 4), Each(0x4001));
    }
}

TEST(FrontDisplayEncoder, BlackIsAnAllBlackFrameEncodedAtEveryBrightness) {
    front_display::Encoder encoder;
    // Creating it this way sets all its bytes to zero, which is black.
    const auto black = std::make_unique<front_display::Frame>();
    const auto expected = std::make_unique<front_display::WireFrame>();
    const auto seen = std::make_unique<front_display::WireFrame>();
    for (const uint8_t percent : {0, 1, 50, 100}) {
        encoder.set_brightness(percent);
        encoder.encode(*black, *expected);
        // Filled with ones, so that a word which `encode_black` fails to write shows up as a
        // difference.
        seen->fill(0xFFFFFFFF);
        encoder.encode_black(*seen);
        EXPECT_EQ(*seen, *expected) << int{percent};
    }
}

TEST(FrontDisplayEncoder, AFrameEncodedByItsChangesIsTheWholeFrameEncoded) {
    front_display::Encoder encoder;
    encoder.set_brightness(100);
    const auto staged = std::make_unique<front_display::StagedFrame>();
    const auto wire = std::make_unique<front_display::WireFrame>();
    const auto expected = std::make_unique<front_display::WireFrame>();
    Bytes frame = noise(kFrontDisplayFrameSize);
    // Takes the frame and encodes only what has changed into `wire`, which keeps its content from
    // step to step. The result must equal an encoding of the whole frame made from nothing, so a
    // changed group that was missed stays visible as an old word.
    const auto check = [&](const std::string& step) {
        staged->take(frame.data());
        staged->encode(encoder, *wire);
        const auto whole = std::make_unique<front_display::Frame>();
        std::ranges::copy(frame, whole->begin());
        encoder.encode(*whole, *expected);
        EXPECT_EQ(staged->pixels(), *whole) << step;
        EXPECT_EQ(*wire, *expected) << step;
    };
    // The first encoding has no earlier frame to build on and must write every word.
    wire->fill(0xFFFFFFFF);
    check("the first frame");
    // A byte of each colour at the ends of groups, of each chip's part of a row, and of the frame.
    constexpr size_t kRowBytes = kFrontDisplayWidth * 3;
    for (const size_t byte : std::initializer_list<size_t>{
             0, 11, 12, 23 * 3 + 2, 24 * 3, 48 * 3 + 1, kRowBytes - 1, 7 * kRowBytes + 35 * 3 + 1,
             8 * kRowBytes + 36 * 3, kFrontDisplayFrameSize - 12, kFrontDisplayFrameSize - 1}) {
        // The exclusive or with a value other than zero is sure to change the byte, and the
        // earlier changes remain in the frame.
        frame[byte] ^= 0x5A;
        check(std::to_string(byte));
    }
    // Several groups of several rows at once, then none.
    for (size_t byte = 100; byte < kFrontDisplayFrameSize; byte += 397) frame[byte] += 1;
    check("scattered");
    check("unchanged");
    encoder.set_brightness(40);
    // A new brightness changes the encoding of pixels that have not changed themselves. Without
    // this call the old words would be left in place.
    staged->forget_wire();
    check("a new brightness");
    // After clearing, the staged frame is black already, so a black frame brings no change in
    // pixels. The words of ones in `wire` show whether it is still written out completely.
    staged->clear();
    std::ranges::fill(frame, 0);
    wire->fill(0xFFFFFFFF);
    check("cleared");
}

TEST_F(FrontDisplay, OfFramesDuringATransferTheNewestFollows) {
    start_white();
    // The first frame starts a transfer and the others arrive during it. Had 200 been sent as
    // well, it would appear as about 51 percent, since (200/255) to the power 2.8 is 0.51, and 100
    // as about 7.
    for (const uint8_t value : {0, 100, 200, 255}) fill(value);
    EXPECT_THAT(frames_until(100), ElementsAre(0, 100));
}

TEST_F(FrontDisplay, ShowsEachFewPixelsChangedThroughSleepAndBrightness) {
    start_white();
    Bytes frame(kFrontDisplayFrameSize, 255);
    const auto shows_frame = [&] {
        front_display_draw(display, frame.data());
        return test::wait_until([&] { return matrix.picture() == frame; });
    };
    // Greys, so that the picture's order of colours is the frame's.
    for (const int pixel : {0, 23, 24, 71, 8 * 72 + 40, 16 * 72 - 1}) {
        // Changes are kept from one round to the next, so the comparison also shows that pixels
        // changed earlier stay as they were.
        std::fill_n(frame.begin() + pixel * 3, 3, 0);
        EXPECT_TRUE(shows_frame()) << pixel;
    }
    front_display_sleep_mode(display, true);
    ASSERT_TRUE(test::wait_until([&] { return !matrix.powered(); }));
    front_display_sleep_mode(display, false);
    // Only one pixel differs from the frame before the sleep, yet the chips lost their power, so
    // the whole picture has to be sent again.
    std::fill_n(frame.begin() + 30 * 3, 3, 0);
    EXPECT_TRUE(shows_frame());
    // The brightness ends where it began, but what was encoded in between may be for 50. The next
    // small change must still give a complete picture at 100.
    front_display_set_brightness(display, {50});
    front_display_set_brightness(display, {100});
    std::fill_n(frame.begin() + 31 * 3, 3, 0);
    EXPECT_TRUE(shows_frame());
}

TEST_F(FrontDisplay, FadesAStillPictureAndEndsAtItsBrightness) {
    start_white();
    front_display_set_blanked(display, true);
    // Blanking is not counted: the second request changes nothing, and a single one to unblank
    // undoes both.
    front_display_set_blanked(display, true);
    fill(0);  // Dropped.
    // Each frame goes down by 8 hundredths of the set brightness, from 100 to 92 and so on to 4,
    // and the last step stops at 0.
    EXPECT_THAT(frames_until(0), ElementsAre(92, 84, 76, 68, 60, 52, 44, 36, 28, 20, 12, 4, 0));

    // Set while dark, this shows nothing yet but becomes the goal of the next fade. The steps
    // shrink with it to 4, and the last goes from 48 only to 50. That light returns at all shows
    // that the black frame was not kept.
    front_display_set_brightness(display, {50});
    front_display_set_blanked(display, false);
    EXPECT_THAT(frames_until(50), ElementsAre(0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 50));

    front_display_set_blanked(display, true);
    daxo_delay_ms(55);
    front_display_set_blanked(display, false);
    // The fade turns round where it is, at 38, instead of starting again from 0, and repeats no
    // frame at the turn.
    EXPECT_THAT(frames_until(50), ElementsAre(46, 42, 38, 42, 46, 50));
}

TEST_F(FrontDisplay, StaysDarkUntilThereIsABattery) {
    test::device().board.charger.set_battery_mv(0);
    start();
    // Drawn while there is no battery, the frame must be kept, as it is what appears once there is
    // one. Sleeping and waking in between must not light the matrix early.
    fill(255);
    front_display_sleep_mode(display, true);
    front_display_sleep_mode(display, false);
    EXPECT_FALSE(test::wait_until([&] { return matrix.lit(); }, 3s));

    test::device().board.charger.set_battery_mv(3900);
    ASSERT_TRUE(test::wait_until([&] { return matrix.lit(); }));
    EXPECT_TRUE(shows(255));
}

TEST_F(FrontDisplay, EndsAsLastAskedHoweverQuicklySleepAndWakeFollowEachOther) {
    start_white();
    // The gaps range from none to 20 ms, so that the next request meets the service at different
    // stages of going to sleep or waking.
    for (const uint32_t gap_ms : {0, 1, 2, 3, 4, 20}) {
        SCOPED_TRACE(gap_ms);
        const auto ask = [&](std::initializer_list<bool> sleeps) {
            for (const bool sleep : sleeps) {
                front_display_sleep_mode(display, sleep);
                if (gap_ms) daxo_delay_ms(gap_ms);
            }
        };
        // A frame is taken in turn, after the requests before it, so the waits see the end.
        ask({true, false, true});
        fill(0);
        EXPECT_TRUE(test::wait_until([&] { return !matrix.powered(); }));

        ask({false, true, false});
        fill(255);
        EXPECT_TRUE(shows(255));
    }
}

TEST_F(FrontDisplay, SleepCutsThePowerOnlyOnceBlackHasGoneOut) {
    start_white();
    bool black_while_powered = false;
    const sim::Listening frames = matrix.drivers.frame_written.listen_scoped(
        [&] { black_while_powered = matrix.powered() && matrix.drivers.widths(0, 0, 0)[0] == 0; });
    fill(255);  // Still on its way when the sleep comes.
    front_display_sleep_mode(display, true);
    ASSERT_TRUE(test::wait_until([&] { return !matrix.powered(); }));
    EXPECT_TRUE(black_while_powered);
    EXPECT_THAT(percents, testing::Contains(0));
}

TEST_F(FrontDisplay, AFullQueueLosesNoEndOfATransfer) {
    start_white();
    // This thread runs at a high priority and sends 300 requests 100 us apart, which is faster
    // than frames go out. If the note that a transfer has ended were lost in the full queue, no
    // further frame would start and the wait below would fail.
    test::Thread flood(
        [&] {
            for (int i = 0; i < 300; ++i) {
                front_display_set_brightness(display, {uint8_t(i % 100)});
                daxo_delay_us(100);
            }
            front_display_set_brightness(display, {77});
        },
        DaxoThreadPriorityHigh);
    flood.join();
    // 77 also occurs within the flood, so what counts is that it is still the last value after 50
    // ms without further requests.
    EXPECT_EQ(frames_until(77).back(), 77);
}

// Starts the OLED's service alone and notes the first pixel of each frame written. The cases that
// fill the display with one value can thus tell the frames apart by a single byte.
class BackDisplay : public testing::Test {
protected:
    BackDisplay() {
        start_service(back_display_srv);
        display = daxo::Record<BackDisplaySrv>{RECORD_BACK_DISPLAY};
        frames = oled.frame_written.listen_scoped([this] { written.push_back(oled.picture()[0]); });
    }

    void fill(uint8_t value) {
        back_display_draw(display, Bytes(kBackDisplayFrameSize, value).data());
    }

    sim::Oled& oled = test::device().board.oled;
    BackDisplaySrv* display;
    Bytes written;
    // Declared after `written`, so the listener is gone before the vector it appends to.
    sim::Listening frames;
};

TEST_F(BackDisplay, ShowsEachPixelInSixteenGreys) {
    Bytes frame = noise(kBackDisplayFrameSize);
    back_display_draw(display, frame.data());
    ASSERT_TRUE(test::wait_until([&] { return !written.empty(); }));
    // The display keeps the upper four bits, and the picture spreads them over the full range: 200
    // becomes 12 and then 204, and 255 stays 255.
    for (uint8_t& pixel : frame) pixel = pixel / 16 * 17;
    EXPECT_EQ(served_picture(sim::Panel{test::device()}, "/back.png", LCT_GREY), frame);
    EXPECT_EQ(written.size(), 1u);
}

TEST_F(BackDisplay, SleepIsCountedAndOnlyTheNewestFrameFollowsIt) {
    back_display_sleep_mode(display, true);
    back_display_sleep_mode(display, true);
    for (const uint8_t value : {0x10, 0x20, 0x30}) fill(value);
    // The first wake only undoes one of two sleeps, so the display stays dark and no frame goes
    // out. After the second, 0x30 comes out as 3 * 17, which is 0x33; the two older frames are
    // dropped.
    back_display_sleep_mode(display, false);
    daxo_delay_ms(100);
    EXPECT_FALSE(oled.lit());
    EXPECT_THAT(written, ElementsAre());

    back_display_sleep_mode(display, false);
    ASSERT_TRUE(test::wait_until([&] { return !written.empty(); }));
    EXPECT_THAT(written, ElementsAre(0x33));
}

TEST_F(BackDisplay, NeverBringsBackAnOlderFrame) {
    // The GUI may draw again while the service is taking the frame before. Here a thread above the
    // service draws from an interrupt's wake-up, at each moment of the service's work in turn.
    sim::Machine& machine = test::device().machine;
    uint8_t value = 0;
    bool done = false;
    test::Thread drawer(
        [&] {
            // Waits for the flag first and looks at `done` only then. The flag set at the end of
            // the case therefore ends the loop without another draw.
            while (daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever), !done) {
                fill(value += 0x10);
            }
        },
        DaxoThreadPriorityHighest);
    const test::Interrupt wake_up{[&] {
        // The line has to go low before the handler returns, or the interrupt would be raised
        // again at once.
        machine.core.nvic.set_line(IRQ_LPTIM1, false);
        daxo_thread_flags_set(daxo_thread_get_id(drawer), 1);
    }};
    sim::Timer peripheral{machine.clock, [&] { machine.core.nvic.set_line(IRQ_LPTIM1, true); }};

    // Two hundred rounds, 0.1 us apart, move the interrupt step by step through the time that the
    // service spends on a frame.
    for (sim::Time offset{}; offset < 20us; offset += 100ns) {
        SCOPED_TRACE(offset.count());
        // Started before the draw, so that the delay is counted from the moment the frame is
        // handed over.
        peripheral.start(offset);
        fill(value += 0x10);
        // `value` is read at each try, so this expects the newest frame of either thread. Both add
        // 0x10 for a draw, which makes neighbouring frames differ by one grey, and the value wraps
        // to 0 after sixteen draws.
        const auto shown = [&] { return !written.empty() && written.back() == value / 16 * 17; };
        ASSERT_TRUE(test::wait_until(shown, 50ms));
    }
    done = true;
    daxo_thread_flags_set(daxo_thread_get_id(drawer), 1);
}

TEST_F(BackDisplay, ForwardsContrastAndGreyTable) {
    EXPECT_EQ(oled.contrast(), 25);
    BackDisplayGammaTable table;
    // Counting up from 3 makes the entries differ from one another, so one that is misplaced would
    // be noticed.
    std::iota(std::begin(table.data), std::end(table.data), 3);
    back_display_set_contrast(display, {71});
    back_display_set_gamma_table(display, &table);
    ASSERT_TRUE(test::wait_until([&] {
        return oled.contrast() == 71 && std::ranges::equal(oled.grey_table(), table.data);
    }));
    EXPECT_EQ(oled.contrast(), 71);
    EXPECT_THAT(oled.grey_table(), testing::ElementsAreArray(table.data));
}

TEST(Displays, SleepWithTheLastLowPowerLockAndWakeWithTheNext) {
    const sim::Board& board = test::device().board;
    const auto both_lit = [&] { return board.matrix.lit() && board.oled.lit(); };
    test::start_system();
    const daxo::Record<LowPower> low_power{RECORD_LOW_POWER};
    ASSERT_TRUE(test::wait_until(both_lit));

    // Gives back a lock that this case did not take itself but that is held after the start.
    // Taking it again below restores the count.
    low_power_unlock(low_power);
    EXPECT_TRUE(test::wait_until([&] { return !board.matrix.powered() && !board.oled.lit(); }));
    low_power_lock(low_power);
    EXPECT_TRUE(test::wait_until(both_lit, 1s));
}

}  // namespace
