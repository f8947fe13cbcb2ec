/*
 * Plays animation files through the reader and compares flags, indices and pixels with what each
 * file should give. The files are samples, shipped assets, or the work of `file_of`, which lays
 * out header, section table and frames by hand so that a case can break a single byte. The
 * AnimReader fixture stores the bytes on the device's volume, opens them and hands the reader an
 * output buffer; `step` then asks for the next frame.
 */
#include "lib/anim_file/anim_file.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kPath[] = "/ext/test.anim";
constexpr char kErrorLine[] = "Error! Enable ANIM_FILE_DETAILED_ERRORS for detail";

constexpr auto kNone = AnimFileFrameFlagNone;
constexpr auto kError = AnimFileFrameFlagError;
constexpr auto kLast = AnimFileFrameFlagLast;
constexpr auto kFinished = AnimFileFrameFlagFinished;
constexpr auto kLooping = AnimFileFrameFlagLooping;
constexpr auto kSwitch = AnimFileFrameFlagSwitchToRequested;

// Offsets in the file.
constexpr size_t kWidth = 9, kHeight = 10, kFormat = 11, kMaxPixels = 14;
constexpr size_t kSectionCount = 26, kFrameCount = 30, kSections = 34;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Low byte first: 300 in two bytes is {0x2C, 0x01}. Bits beyond `size` bytes are dropped.
Bytes little_endian(size_t value, size_t size) {
    Bytes bytes;
    for (; size > 0; size--, value >>= 8) bytes.push_back(value);
    return bytes;
}

Bytes with(Bytes bytes, size_t offset, const Bytes& patch) {
    std::ranges::copy(patch, bytes.begin() + offset);
    return bytes;
}

/// `mask` is written out in ones and zeros; blanks are for the reader.
Bytes frame(uint8_t encoding, std::string mask, const Bytes& pixels) {
    std::erase(mask, ' ');
    Bytes bits((mask.size() + 7) / 8);
    // The first pixel is the top bit of the first byte: "11100000 011101" becomes {0xE0, 0x74},
    // padded with zeros.
    for (size_t i = 0; i < mask.size(); i++) bits[i / 8] |= (mask[i] == '1') << (7 - i % 8);
    // The mask's length counts bits, the pixels' length bytes. The high digit of the encoding
    // chooses the kind of mask and the low one the pixel coding: 0 plain, 1 runs, 2 QOI.
    return Bytes{encoding} + little_endian(mask.size(), 2) + little_endian(pixels.size(), 2) +
           bits + pixels;
}

/// All of a 4 x 2 Gray4 picture at one level.
Bytes flat_frame(uint8_t level) {
    return frame(0x10, "", Bytes(4, level * 0x11));
}

struct Section {
    std::string name;
    size_t start;
    size_t end;
};

/// A 4 x 2 Gray4 animation, put together without the encoder.
Bytes file_of(const std::vector<Bytes>& frames, std::vector<Section> sections = {}) {
    sections.insert(sections.begin(), {"default", 0, frames.size() - 1});
    size_t table_size = 0;
    // 13 is three 4-byte numbers and the name's closing zero, so the "default" entry takes 20. The
    // total must be known before any frame offset.
    for (const Section& section : sections) table_size += 13 + section.name.size();

    Bytes body, table;
    std::vector<size_t> offsets;
    for (const Bytes& bytes : frames) {
        // Offsets count from the start of the file: with the default section alone, the first
        // frame is at 34 + 20 = 54.
        offsets.push_back(kSections + table_size + body.size());
        body = body + bytes;
    }
    for (const auto& [name, start, end] : sections) {
        table = table + little_endian(start, 4) + little_endian(end, 4) +
                little_endian(offsets[start], 4) + Bytes(name.begin(), name.end()) + Bytes{0};
    }
    return Bytes{'d', 'o', 'd', 'u', 'v', 'u', 'r', '1', 0, 4, 2, 1, 64, 0, 16, 0, 30, 0} +
           little_endian(table_size, 4) + little_endian(body.size(), 4) +
           little_endian(sections.size(), 4) + little_endian(frames.size(), 4) + table + body;
}

Bytes host_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

Bytes sample(const std::string& name) {
    return host_file(ANIM_SAMPLES "/" + name);
}

// The reader draws into memory that `output_` owns, so replace that buffer through `set_output`,
// which tells the reader the new address.
class AnimReader : public testing::Test {
protected:
    /// The file stays open for writing while the result lives.
    daxo::Owned<File, storage_file_free> upload(const Bytes& bytes) {
        // An open reader holds the file, and opening it for writing would wait for that reader.
        anim_.reset();
        daxo::Owned<File, storage_file_free> file{storage_file_alloc(storage_)};
        EXPECT_TRUE(storage_file_open(file, kPath, FSAM_WRITE, FSOM_CREATE_ALWAYS));
        if (!bytes.empty()) {
            EXPECT_EQ(storage_file_write(file, bytes.data(), bytes.size()), bytes.size());
        }
        return file;
    }

    bool open_path(const char* path, AnimFileOption option = AnimFileOptionNone) {
        anim_.reset(anim_file_alloc(storage_, path, option));
        if (anim_) set_output(anim_file_info(anim_).width, anim_file_info(anim_).height);
        return anim_ != nullptr;
    }

    bool open(const Bytes& bytes, AnimFileOption option = AnimFileOptionNone) {
        // The returned file is dropped at the end of this statement, which closes it before the
        // reader opens the path.
        upload(bytes);
        return open_path(kPath, option);
    }

    void set_output(size_t width, size_t height) {
        output_ = Bytes(width * height * 4);
        anim_file_set_out_buf(anim_, width, height, output_.data());
    }

    AnimFileFrameFlag step() { return anim_file_frame(anim_).flags; }

    /// The output's grey levels, one hexadecimal digit each, and "." where it is transparent.
    std::string picture() const {
        std::string digits;
        for (size_t i = 0; i < output_.size(); i += 4) {
            digits += output_[i + 3] ? "0123456789abcdef"[output_[i] >> 4] : '.';
        }
        return digits;
    }

    /// For files whose frames are flat at the level of their number.
    struct Step {
        AnimFileFrameFlag flags;
        // Not the number of the picture shown: a step can give index 0 while picture 1 is on show.
        size_t index;
        char shown;
    };

    void expect_steps(std::initializer_list<Step> steps) {
        for (const auto& [flags, index, shown] : steps) {
            EXPECT_THAT(anim_file_frame(anim_), testing::FieldsAre(flags, index)) << shown;
            EXPECT_EQ(picture(), std::string(8, shown));
        }
    }

    Storage* const storage_ = test::start_storage();
    daxo::Owned<AnimFile, anim_file_free> anim_;
    Bytes output_;
};

TEST_F(AnimReader, EveryEncodingPlaysBackPixelForPixel) {
    std::set<std::pair<std::string, int>> seen;
    for (const auto& entry : std::filesystem::directory_iterator(ANIM_SAMPLES)) {
        if (entry.path().extension() != ".anim") continue;
        const std::string name = entry.path().filename();
        const std::string format = name.substr(0, name.find('_'));
        // The `.pictures` file of a colour format holds the expected frames one after another, so
        // "gray4_runs_rle.anim" is compared with "gray4.pictures".
        const Bytes file = host_file(entry), pictures = sample(format + ".pictures");
        const auto plays = [&](size_t first, size_t last) {
            for (size_t i = first; i <= last; i++) {
                ASSERT_FALSE(step() & (kError | kFinished)) << name << " frame " << i;
                ASSERT_TRUE(
                    std::equal(output_.begin(), output_.end(), &pictures[i * output_.size()]))
                    << name << " frame " << i;
            }
        };

        for (const auto option : {AnimFileOptionNone, AnimFileOptionIntermediateInternalBuffer}) {
            ASSERT_TRUE(open(file, option)) << name;
            EXPECT_THAT(anim_file_info(anim_), testing::FieldsAre(37, 9, 25, 8));
            plays(0, 7);
            EXPECT_EQ(step(), kFinished);
            ASSERT_TRUE(anim_file_set_section(anim_, AnimFilePlayFlagLoop, "tail"));
            plays(5, 7);
            plays(5, 7);
        }
        // Walks the frames by their own headers to note the encodings in use. `file[18]` is the
        // low byte of the table size, so a sample's table must stay under 256 bytes.
        for (size_t at = kSections + file[18]; at < file.size();) {
            seen.emplace(format, file[at]);
            at +=
                5 + (file[at + 1] + 256 * file[at + 2] + 7) / 8 + file[at + 3] + 256 * file[at + 4];
        }
    }
    EXPECT_EQ(seen.size(), 3u * 5 * 3) << "colour formats x mask encodings x pixel encodings";
}

TEST_F(AnimReader, DecodesHandMadeQoiChunks) {
    // In order: red 10, green 20, blue 30; a difference of +1, -2, 0; a luma step of +7, +10, +17;
    // a full RGBA pixel; a run of two; index 9, where (3 * 10 + 5 * 20 + 7 * 30 + 11 * 255) % 64
    // put the first colour; and index 63, never filled, which gives transparent black. The output
    // holds blue first.
    const Bytes chunks = {0xFE,      10,   20,   30, 0x40 | 3 << 4 | 0 << 2 | 2,
                          0x80 | 42, 0x5F, 0xFF, 1,  2,
                          3,         4,    0xC1, 9,  63};
    ASSERT_TRUE(open(file_of({frame(0x12, "", chunks)})));
    EXPECT_EQ(step(), kSwitch | kLast);
    EXPECT_EQ(output_, (Bytes{30, 20, 10, 255, 30, 18, 11, 255, 47, 28, 18, 255, 3, 2, 1, 4,
                              3,  2,  1,  4,   3,  2,  1,  4,   30, 20, 10, 255, 0, 0, 0, 0}));
}

TEST_F(AnimReader, MasksSelectPixelsAndStayInThePicture) {
    // Mask kinds 2 and 3 hold 3-bit run lengths that take turns, 2 starting with a skip and 3 with
    // a draw; 7 means that the length follows in 8 bits. So "111 00000011 101" skips 3 pixels and
    // draws 5. Lengths past the picture are cut, and an incomplete one ends the mask.
    const std::pair<Bytes, const char*> cases[] = {
        {frame(0x00, "", {}), "00000000"},
        {frame(0x20, "", {}), "00000000"},
        {frame(0x20, "111 00000011 101", {0x12, 0x34, 0xF9}), "0001234f"},
        {frame(0x30, "001 000 001 100 001", {0x12, 0x30}), "12000030"},
        {frame(0x20, "110 110 001 110", {0x12}), "00000012"},
        {frame(0x30, "010 001 111 0001", {0x12}), "12000000"},
        {frame(0x30, "010 001 11", {0x12}), "12000000"},
        {frame(0x40, "0100 0011 11111111", {0x12, 0x30}), "01000023"},
        {frame(0x41, "1111 11", {0x02, 0x77, 0x81, 0x12}), "77771200"},
    };
    for (const auto& [bytes, expected] : cases) {
        ASSERT_TRUE(open(file_of({flat_frame(0), bytes})));
        step();
        EXPECT_EQ(step(), kLast) << expected;
        EXPECT_EQ(picture(), expected);
    }
}

TEST_F(AnimReader, SectionsFinishLoopAndFollowOneAnother) {
    std::vector<Bytes> frames;
    for (int level = 0; level < 5; level++) frames.push_back(flat_frame(level));
    // Two sections are called "in"; the later one, frames 0 to 2, is what plays.
    ASSERT_TRUE(open(file_of(frames, {{"in", 4, 4}, {"in", 0, 2}, {"idle", 3, 4}})));
    EXPECT_FALSE(anim_file_set_section(anim_, AnimFilePlayFlagNone, "Idle"));

    ASSERT_TRUE(anim_file_set_section(anim_, AnimFilePlayFlagNone, "in"));
    expect_steps({{kSwitch, 0, '0'}});
    // Waits for the current section: frames 1 and 2 still come, then the loop over 3 and 4 begins.
    anim_file_set_section(anim_, AnimFilePlayFlagFinishCurrent | AnimFilePlayFlagLoop, "idle");
    expect_steps({{kNone, 0, '1'}, {kLast, 1, '2'}, {kSwitch, 2, '3'}, {kLast, 3, '4'}});
    expect_steps({{kLooping, 4, '3'}});

    // The first frame counts as shown, and a request that starts at once drops a waiting one.
    anim_file_set_section(anim_, AnimFilePlayFlagFinishCurrent, "in");
    anim_file_set_section(anim_, AnimFilePlayFlagNone, "idle");
    expect_steps({{kSwitch | kLast, 3, '4'}, {kFinished, 4, '4'}, {kFinished, 4, '4'}});

    anim_file_set_section(anim_, AnimFilePlayFlagFinishCurrent, "in");
    expect_steps({{kSwitch, 0, '0'}});
}

TEST_F(AnimReader, SkipsAFrameThatDoesNotDecode) {
    // The pixel data does not match the picture: a plain frame needs exactly 4 bytes, 0x7F repeats
    // a byte 127 times, 0x84 promises 4 literal bytes where 1 follows, and 0xFD is a run of 62
    // pixels in a picture of 8. The reader steps over such a frame, and the switch flag comes with
    // the first one that decodes.
    const Bytes frames[] = {
        frame(0x10, "", {1, 2, 3}),    frame(0x10, "", {1, 2, 3, 4, 5}),
        frame(0x00, "", Bytes(13)),    frame(0x11, "", {0x7F, 1}),
        frame(0x11, "", {0x84, 1}),    frame(0x12, "", {0xC6, 0xFE, 1, 2}),
        frame(0x12, "", {0xC6, 0x80}), frame(0x12, "", {0xFD}),
    };
    for (const Bytes& bad : frames) {
        ASSERT_TRUE(open(file_of({bad, flat_frame(1)})));
        EXPECT_EQ(step(), kError);
        expect_steps({{kSwitch | kLast, 0, '1'}});
    }
    EXPECT_TRUE(test::wait_for_console(kErrorLine));
}

TEST_F(AnimReader, StaysAtAFrameThatCannotBeRead) {
    // Unknown encodings, a mask where none belongs, or lengths such as 65 bits and 17 bytes, one
    // above the 64 and 16 that `file_of` writes into the header. The reader stays there with the
    // picture unchanged, until a section with its own offset in the table leads past it.
    const Bytes frames[] = {
        frame(0x50, "", {}),          frame(0x13, "", {}),
        frame(0x10, "1", Bytes(4)),   frame(0x40, std::string(65, '0'), {}),
        frame(0x12, "", Bytes(17)),   frame(0x10, "", Bytes(6 * 4 * 4 + 1)),
        with(flat_frame(1), 3, {50}),
    };
    for (const Bytes& bad : frames) {
        ASSERT_TRUE(open(file_of({flat_frame(0), bad, flat_frame(2)}, {{"after", 2, 2}})));
        expect_steps({{kSwitch, 0, '0'}, {kError, 0, '0'}, {kError, 1, '0'}, {kError, 1, '0'}});
        anim_file_set_section(anim_, AnimFilePlayFlagNone, "after");
        expect_steps({{kSwitch | kLast, 2, '2'}});
    }
}

TEST_F(AnimReader, RefusesMalformedFiles) {
    // 77 bytes: 34 of header, 34 of table and 9 of frame. The two patches at offset 18 keep the
    // sum of table and body at 43, first as 12 + 31, then only by wrapping in 32 bits, as
    // 0xFFFFFFFF + 44. Byte 33 of the table is the closing zero of "x".
    const Bytes good = file_of({flat_frame(1)}, {{"x", 0, 0}});
    std::vector<Bytes> files = {
        good + Bytes{0},
        with(good, 7, {'2'}),
        with(good, 8, {1}),
        with(good, kWidth, {0}),
        with(good, kHeight, {0}),
        with(good, kFormat, {3}),
        with(good, kSectionCount, {0}),
        with(good, kSectionCount, {1}),
        with(good, kFrameCount, {0}),
        with(good, kFrameCount, {2}),
        with(good, 18, little_endian(12, 4) + little_endian(good.size() - kSections - 12, 4)),
        with(good, 18, little_endian(0xFFFFFFFF, 4) + little_endian(good.size() - 33, 4)),
        with(good, kSections, {1}),
        with(good, kSections + 8, {0}),
        with(good, kSections + 12, {'D'}),
        with(good, kSections + 33, {'y'}),
    };
    for (size_t size : {0, 33, 34, 50, 76}) files.emplace_back(good.begin(), good.begin() + size);

    // The next upload would wait for ever if a refused file stayed open.
    for (size_t i = 0; i < files.size(); i++) EXPECT_FALSE(open(files[i])) << i;
    EXPECT_FALSE(open_path("/ext/missing.anim"));
    EXPECT_TRUE(test::wait_for_console(kErrorLine));
    EXPECT_TRUE(open(good));
}

TEST_F(AnimReader, RefusesWhatTheHeapCannotHold) {
    const Bytes huge_picture = with(file_of({flat_frame(1)}), kWidth, {255, 255});
    const Bytes huge_table = file_of({flat_frame(1)}, {{std::string(400'000, 'x'), 0, 0}});
    // Leaves at most 350,000 bytes free, less than the 400,000 of the long name. Both files open
    // once the ballast is gone, so only memory was lacking.
    std::vector<daxo::Owned<void, vPortFree>> ballast;
    while (memmgr_get_free_heap() > 350'000) ballast.emplace_back(pvPortMalloc(20'000));

    EXPECT_FALSE(open(huge_picture));
    EXPECT_FALSE(open(huge_table));
    ballast.clear();
    EXPECT_TRUE(open(huge_picture));
    EXPECT_TRUE(open(huge_table));
}

TEST_F(AnimReader, DoesNotWaitForAFileThatIsBeingWritten) {
    auto writer = upload(file_of({flat_frame(1)}));
    EXPECT_FALSE(open_path(kPath));
    writer.reset();
    EXPECT_TRUE(open_path(kPath));
}

TEST_F(AnimReader, SurvivesRandomDamage) {
    daxo_log_set_level(DaxoLogLevelNone);
    // Not seeded, so each run makes the same damage. The case passes if nothing crashes; the
    // pictures are not looked at.
    std::minstd_rand random;
    for (const char* name : {"gray4_runs_rle", "bgr888_bitmap_rle", "bgra8888_runs_qoi"}) {
        const Bytes good = sample(name + std::string(".anim"));
        for (int round = 0; round < 60; round++) {
            Bytes bytes = good;
            for (int i = 0; i < 3; i++) bytes[random() % bytes.size()] = random();
            // Odd rounds also set one byte at offsets 9 to 15, where width, height and format lie,
            // to less than 40.
            if (round % 2) bytes[kWidth + random() % (kMaxPixels + 2 - kWidth)] = random() % 40;
            if (!open(bytes, AnimFileOption(round / 2 % 2))) continue;
            for (int i = 0; i < 9; i++) step();
        }
    }
}

TEST_F(AnimReader, OffsetMovesThePictureBehindASmallerWindow) {
    const Bytes file = file_of({frame(0x10, "", {0x24, 0x68, 0xAC, 0xE2})});
    ASSERT_TRUE(open(file, AnimFileOptionIntermediateInternalBuffer));
    set_output(3, 2);
    anim_file_set_offset(anim_, 1, 0);
    EXPECT_EQ(picture(), "......");
    step();
    EXPECT_EQ(picture(), ".24.ac");

    const std::tuple<float, float, const char*> cases[] = {
        {-1, 0, "468ce2"}, {0, 1, "...246"}, {-0.5f, 0, "357bd8"}, {1e12f, 0, "......"}};
    // A new offset redraws at once from the internal buffer, without a step. Half a pixel blends
    // neighbours: 2 and 4 give 3.
    for (const auto& [x, y, expected] : cases) {
        anim_file_set_offset(anim_, x, y);
        EXPECT_EQ(picture(), expected);
    }

    ASSERT_TRUE(open(file));
    // Without the internal buffer an offset this near to zero is accepted, but a whole pixel or a
    // smaller window stops the program.
    anim_file_set_offset(anim_, 0.0005f, 0);
    EXPECT_DEATH(anim_file_set_offset(anim_, 1, 0), "CRASH");
    EXPECT_DEATH(set_output(3, 2), "CRASH");
}

TEST_F(AnimReader, PlaysEveryAnimationThatWeShip) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("build/assets/ext")) {
        if (entry.path().extension() != ".anim") continue;
        // "build/assets/ext/a.anim" on the host is "/ext/a.anim" on the device.
        const std::string path = "/" + entry.path().lexically_relative("build/assets").string();
        ASSERT_TRUE(open_path(path.c_str())) << path;
        for (size_t left = anim_file_info(anim_).frames; left > 0; left--) {
            ASSERT_EQ(step() & ~kSwitch, left == 1 ? kLast : kNone) << path;
        }
        count++;
    }
    // Fails if the folder held no animation, as the loop would then prove nothing.
    EXPECT_GT(count, 0u);
}

}  // namespace
