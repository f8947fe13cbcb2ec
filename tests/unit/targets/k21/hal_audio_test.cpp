/*
 * Tests the audio output by playing a computed tone and comparing what the simulated amplifier
 * received, sample by sample. The fixture fills a ring of two halves, and the driver's callback
 * refills each half after it has been played. Both the ring's content and the expectation come
 * from tone(), so a lost, repeated or swapped sample shows at its index. Further tests read the
 * sound back as a WAV file, check the amplifier's power switch, and misuse the start call.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "sim/device.h"
#include "sim/panel/panel.h"
#include "targets/k21/daxo_hal/daxo_hal_sai.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

// Counted in samples, not bytes.
constexpr size_t kRingSize = 4096;
constexpr size_t kHalf = kRingSize / 2;

// Gives sample `index` of a 1 kHz sine at 44,100 Hz: 0 at index 0 and the peak of 20,000 at index
// 11, about a quarter of the 44.1 samples in a period. The hardware's real rate differs, which
// does not matter as samples are compared by index.
int16_t tone(size_t index) {
    return std::lround(20'000 * std::sin(index * 2 * M_PI * 1000 / 44'100));
}

/// Keeps a ring filled with one endless tone.
class HalAudio : public testing::Test {
protected:
    // Starts the tone again from sample 0. Both halves must be filled before the start, because
    // the callback first comes when half of the ring has been played.
    void play() {
        filled = 0;
        fill(ring);
        fill(ring + kHalf);
        daxo_hal_sai_set_buffer(ring, kRingSize);
        daxo_hal_sai_set_callback(
            [](DaxoHalSaiEvent event, void* context) {
                auto* self = static_cast<HalAudio*>(context);
                // At the half-way event the first half is free and the second is playing; at the
                // other event it is the reverse.
                self->fill(event == DaxoHalSaiEventHalfTransfer ? ring : ring + kHalf);
            },
            this);
        daxo_hal_sai_start();
    }

    void fill(int16_t* half) {
        std::generate_n(half, kHalf, [this] { return tone(filled++); });
    }

    void expect_the_tone(size_t samples) {
        const auto& recording = amplifier.recording();
        // The length may be off by 100 samples, about 2 ms, since the stop is timed by a delay.
        // The values allow no difference.
        EXPECT_NEAR(recording.size(), samples, 100);
        for (size_t i = 0; i < recording.size(); ++i) ASSERT_EQ(recording[i], tone(i)) << i;
    }

    static inline int16_t ring[kRingSize];
    size_t filled = 0;
    sim::Amplifier& amplifier = test::device().board.amplifier;
};

TEST_F(HalAudio, ToneComesOutSampleForSampleAndAgainAfterAStop) {
    EXPECT_TRUE(test::wait_for_console("mckdiv: 14, real_freq: 44642"));
    // The divider gives 44,642 Hz in place of 44,100, and 542 / 44,100 is 1.23%.
    EXPECT_TRUE(test::wait_for_console("error: 1.23%"));
    daxo_hal_sai_enable_amplifier();
    EXPECT_EQ(amplifier.mode(), 4u);

    for (int round = 0; round < 2; ++round) {
        amplifier.clear_recording();
        play();
        daxo_delay_ms(500);
        daxo_hal_sai_stop();
        daxo_delay_ms(100);
        // Half a second at the real rate, 22,321 samples. The recording was cleared and the tone
        // restarted, so the second round also has to begin at sample 0.
        expect_the_tone(44'642 / 2);
    }
}

TEST_F(HalAudio, PanelServesTheToneAsAWavFile) {
    daxo_hal_sai_enable_amplifier();
    play();
    daxo_delay_ms(200);
    daxo_hal_sai_stop();

    const sim::Panel panel(test::device());
    const test::HostFolder folder;
    folder.write("audio.wav", panel.answer("GET", "/audio.wav").body);
    const std::string decoded =
        folder.run("/usr/bin/python3 -c 'import sys, wave; w = wave.open(\"audio.wav\"); "
                   "assert w.getparams()[:3] == (1, 2, 44642); "
                   "sys.stdout.buffer.write(w.readframes(w.getnframes()))'");

    std::vector<int16_t> expected(amplifier.samples_played());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = tone(i);
    // More than 8192 samples, so each half of the ring was refilled and played again.
    EXPECT_GT(expected.size(), 2 * kRingSize);
    EXPECT_TRUE(decoded ==
                std::string(reinterpret_cast<char*>(expected.data()), expected.size() * 2));
}

TEST_F(HalAudio, OnlyAPoweredAmplifierSounds) {
    play();
    daxo_delay_ms(100);
    EXPECT_EQ(amplifier.samples_played(), 0u);

    // Without a callback the ring repeats its old content, which is enough here as only the number
    // of samples counts.
    daxo_hal_sai_set_callback(nullptr, nullptr);
    daxo_hal_sai_enable_amplifier();
    amplifier.clear_recording();
    daxo_delay_ms(300);
    daxo_hal_sai_disable_amplifier();
    daxo_delay_ms(100);
    // Samples count from enabling to disabling, 300 ms or about 13,393. The 100 ms after that must
    // add nothing.
    EXPECT_NEAR(amplifier.recording().size(), 44'642 * 0.3, 100);
}

TEST_F(HalAudio, StartWithoutARingOrTwiceStopsTheSystem) {
    // Runs in a child process, so the parent's driver is still unstarted when play() follows.
    EXPECT_DEATH(daxo_hal_sai_start(), "daxo_check failed");
    play();
    EXPECT_DEATH(daxo_hal_sai_start(), "daxo_check failed");
}

}  // namespace
