/*
 * Plays sounds through the audio service on a simulated device and compares what the amplifier
 * recorded, sample by sample, with the expected fades and levels. Tests call start() before they
 * use the service, then send it requests and wait on the event counters, the console or the
 * recording. What the service must find as it comes up, such as a stored volume, goes on the image
 * before start().
 */
#include "applications/services/audio/audio.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using Samples = std::vector<int16_t>;

constexpr char kVolumeFile[] = "/ext/apps_data/audio/audio.json";
constexpr size_t kSecond = 44'100;

void write_sound(const char* path, const Samples& samples) {
    test::write_file(path, {reinterpret_cast<const char*>(samples.data()), 2 * samples.size()});
}

class Sound : public testing::Test {
protected:
    void start() {
        test::start_system_at_rest();
        audio_ = static_cast<Audio*>(daxo_record_open(RECORD_AUDIO));
        events_.emplace(audio_get_pubsub(audio_), daxo::bind<&Sound::on_event>(this));
        // Comes last, so that nothing recorded while the system came up counts as heard.
        amplifier_.clear_recording();
    }

    void on_event(const AudioEvent& event) { ++(event == AudioEventPlayEnd ? ends_ : updates_); }

    void await_ends(int count) {
        // The count runs from the start of the test, not from the last wait, and has to match
        // exactly.
        ASSERT_TRUE(test::wait_until([&] { return ends_ == count; }));
    }

    /// Waits for the first sample that is not silence, and gives how long that took.
    uint32_t ms_until_heard() {
        const uint32_t start = daxo_get_tick();
        EXPECT_TRUE(test::wait_until([&] { return !heard().empty(); })) << "nothing was heard";
        return daxo_get_tick() - start;
    }

    /// What came out of the speaker, without the silence before and after it.
    Samples heard() {
        Samples samples(amplifier_.recording().begin(), amplifier_.recording().end());
        while (!samples.empty() && samples.back() == 0) samples.pop_back();
        // Only the outer zeros go: silence between two sounds stays in, while a sound's own zeros
        // at either end are lost.
        samples.erase(samples.begin(), std::ranges::find_if(samples, std::identity{}));
        return samples;
    }

    sim::Amplifier& amplifier_ = test::device().board.amplifier;
    Audio* audio_ = nullptr;
    std::optional<daxo::Subscription<AudioEvent>> events_;
    int ends_ = 0;
    int updates_ = 0;
};

/// A constant sound of 4410 times `scale` as it is heard: it rises by 100 a sample.
Samples faded_in(int scale, size_t size) {
    Samples samples;
    // Starts at 1 because the first sample fades to 0, which heard() trims, so the result has size
    // - 1 samples. At i = 44 the level is 4400; from 45 on the cap holds it at 4410.
    for (size_t i = 1; i < size; ++i) samples.push_back(scale * std::min<int>(100 * i, 4410));
    return samples;
}

TEST_F(Sound, PlaysAfterTheWarmUpAndSwitchesTheAmplifierOffAfterwards) {
    start();
    Samples sound(kSecond / 2, 4410), expected = faded_in(1, sound.size());
    // The first 100 samples stay constant to cover the fade; the rest vary, so that a lost or
    // repeated sample shows. The `| 1` keeps them from being 0, which heard() would trim at the
    // end. `expected` lacks the first sample: sound[100] is 3700 | 1 = 3701 and lands in
    // expected[99].
    for (size_t i = 100; i < sound.size(); ++i) expected[i - 1] = sound[i] = int16_t(i * 37) | 1;
    write_sound("/ext/a.snd", sound);
    EXPECT_FALSE(amplifier_.on());

    EXPECT_TRUE(audio_play_file(audio_, "/ext/a.snd"));
    EXPECT_TRUE(amplifier_.on());
    daxo_delay_ms(95);
    EXPECT_TRUE(heard().empty());
    ms_until_heard();

    await_ends(1);
    EXPECT_EQ(heard(), expected);
    EXPECT_FALSE(audio_stop(audio_));
    // The amplifier stays on for about 3 s after the end: still on at 2950 ms, off 100 ms later.
    daxo_delay_ms(2950);
    EXPECT_TRUE(amplifier_.on());
    daxo_delay_ms(100);
    EXPECT_FALSE(amplifier_.on());
}

TEST_F(Sound, FadesOutForTheNextSound) {
    start();
    write_sound("/ext/long.snd", Samples(kSecond, 4410));
    write_sound("/ext/short.snd", Samples(100, -4410));
    audio_play_file(audio_, "/ext/long.snd");
    ASSERT_TRUE(test::wait_until([&] { return heard().size() > 100; }))
        << "plays at its full level";
    EXPECT_TRUE(audio_play_file(audio_, "/ext/short.snd"));
    await_ends(2);

    Samples rest = heard();
    // The silence between the two sounds has no fixed length, and neither fade contains a 0 of its
    // own.
    std::erase(rest, 0);
    ASSERT_LT(rest.size(), kSecond / 2);
    Samples ending;
    // The fade-out falls by 10 a sample, which makes 441 samples from 4410 down to 10; the 99
    // audible ones of the short sound follow.
    for (int level = 4410; level > 0; level -= 10) ending.push_back(level);
    std::ranges::copy(faded_in(-1, 100), std::back_inserter(ending));
    ASSERT_GT(rest.size(), ending.size());
    EXPECT_EQ(Samples(rest.end() - ending.size(), rest.end()), ending);
}

TEST_F(Sound, StopFadesOutAndForgetsTheNextSound) {
    start();
    write_sound("/ext/a.snd", Samples(kSecond, 4410));
    audio_play_file(audio_, "/ext/a.snd");
    ASSERT_TRUE(test::wait_until([&] { return heard().size() > 100; }))
        << "plays at its full level";
    audio_play_file(audio_, "/ext/a.snd");
    EXPECT_TRUE(audio_stop(audio_));
    // Had the second request survived, it would have kept the amplifier on and added an end by
    // now.
    ASSERT_TRUE(test::wait_until([&] { return !amplifier_.on(); }));

    EXPECT_EQ(ends_, 1);
    EXPECT_LT(heard().size(), kSecond / 2);
    // 10 is the last step before silence, so the fade ran to its end.
    EXPECT_EQ(heard().back(), 10);
    EXPECT_FALSE(amplifier_.on());
}

TEST_F(Sound, OnlyTheLastRequestOfTheWarmUpCounts) {
    start();
    write_sound("/ext/a.snd", Samples(100, 4410));
    write_sound("/ext/b.snd", Samples(100, -4410));
    audio_play_file(audio_, "/ext/a.snd");
    EXPECT_TRUE(audio_stop(audio_));
    // With the amplifier off again, the next requests meet a new warm-up.
    ASSERT_TRUE(test::wait_until([&] { return !amplifier_.on(); }));
    EXPECT_EQ(ends_, 1);
    EXPECT_FALSE(amplifier_.on());

    audio_play_file(audio_, "/ext/a.snd");
    audio_stop(audio_);
    audio_play_file(audio_, "/ext/a.snd");
    audio_play_file(audio_, "/ext/b.snd");
    // The four calls add two ends to the one above, not one for each request.
    await_ends(3);
    EXPECT_EQ(heard(), faded_in(-1, 100));
}

TEST_F(Sound, ASoundDuringTheCooldownStartsAtOnceAndKeepsTheAmplifierOn) {
    start();
    write_sound("/ext/a.snd", Samples(kSecond, 4410));
    write_sound("/ext/empty.snd", {});
    EXPECT_TRUE(audio_play_file(audio_, "/ext/missing.snd"));
    ASSERT_TRUE(test::wait_for_console("Failed to open file: /ext/missing.snd"));
    // The missing file was accepted and failed only afterwards, on the console; this one is
    // refused in the call itself. Neither counts as an end.
    EXPECT_FALSE(audio_play_file(audio_, "/ext/empty.snd"));
    ASSERT_TRUE(test::wait_for_console("Failed to load file data: /ext/empty.snd"));
    EXPECT_EQ(ends_, 0);
    test::write_file("/ext/empty.snd", "no longer held");

    // Still within the 3 s for which the amplifier stays on.
    daxo_delay_ms(2500);
    ASSERT_TRUE(amplifier_.on());
    EXPECT_TRUE(audio_play_file(audio_, "/ext/a.snd"));
    EXPECT_LT(ms_until_heard(), 100u) << "no second warm-up";
    await_ends(1);
    EXPECT_EQ(heard(), faded_in(1, kSecond));
}

TEST_F(Sound, ScalesByTheVolumeAndSavesIt) {
    test::put_on_image(kVolumeFile, R"({"volume":0.5})");
    start();
    write_sound("/ext/a.snd", Samples(100, -3001));
    audio_play_file(audio_, "/ext/a.snd");
    await_ends(1);
    // Half of -3001 is -1500.5, so cutting off the fraction would give -1500 instead.
    EXPECT_EQ(heard().back(), -1501);

    audio_set_volume(audio_, 0.456f);
    EXPECT_FLOAT_EQ(audio_get_volume(audio_), 0.46f);
    EXPECT_EQ(updates_, 1);
    EXPECT_THAT(*test::read_file(kVolumeFile), testing::HasSubstr("0.46"));
    EXPECT_DEATH(audio_set_volume(audio_, 1.2f), "daxo_check failed");
}

TEST_F(Sound, ACallerThatHoldsTheFilesStillGetsItsAnswers) {
    start();
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    // Both files stay open until the test ends, so the service finds its sound and its settings
    // taken.
    const OwnedFile upload{storage}, download{storage};
    ASSERT_TRUE(storage_file_open(upload, "/ext/a.snd", FSAM_WRITE, FSOM_CREATE_NEW));
    ASSERT_TRUE(storage_file_open(download, kVolumeFile, FSAM_READ, FSOM_OPEN_EXISTING));

    audio_play_file(audio_, "/ext/a.snd");
    ASSERT_TRUE(test::wait_for_console("Failed to open file: /ext/a.snd"));
    audio_set_volume(audio_, 0.5f);
    EXPECT_EQ(audio_get_volume(audio_), 0.5f);
}

struct StoredVolume : Sound, testing::WithParamInterface<const char*> {};

// The -0.1 case tells the default from clamping, which would give 0; for 1.5 both give 1.
TEST_P(StoredVolume, OutOfRangeGivesTheDefault) {
    test::put_on_image(kVolumeFile, std::string(R"({"volume":)") + GetParam() + "}");
    start();
    EXPECT_EQ(audio_get_volume(audio_), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sound, StoredVolume, testing::Values("1.5", "-0.1"));

}  // namespace
