/*
 * Draws images on small test screens and compares the resulting pixels with values worked out by
 * hand or by a plain formula for each pixel. Image files are byte strings, some made by a Python
 * script on the host, stored in the shared `files` map under the path that the image object is
 * given. Decoded files are cached by path, so a test that rewrites one has to drop it from the
 * cache first, which `show` does. Shared counters of opened files, reads and bytes tell whether
 * the cache or the file answered.
 */
#include <gmock/gmock.h>

#include <random>

#include "lib/graphics/render/surface.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

using testing::ElementsAre;

std::string python(const std::string& script) {
    HostFolder folder;
    folder.write(
        "script.py",
        "import struct, sys, zlib\nfrom PIL import Image\nout = sys.stdout.buffer\n" + script);
    return folder.run("/usr/bin/python3 script.py");
}

/// Orange, and blue at a fifth.
std::string small_png(const std::string& mode) {
    return python("image = Image.new('RGBA', (2, 1))\n"
                  "image.putdata([(255, 128, 0, 255), (0, 0, 255, 51)])\n"
                  "image.convert('" +
                  mode + "').save(out, 'PNG')");
}

/// An image of `source` on `screen`, stretched without smoothing to `width` by `height`.
lv_obj_t* stretched(Screen& screen, const lv_image_dsc_t& source, int32_t width, int32_t height) {
    lv_obj_t* image = lv_image_create(screen.root);
    lv_image_set_src(image, &source);
    lv_image_set_inner_align(image, LV_IMAGE_ALIGN_STRETCH);
    lv_image_set_antialias(image, false);
    lv_obj_set_size(image, width, height);
    return image;
}

/// A PNG file of 8-bit RGBA that claims a size, and whose rows are so many zero bytes.
std::string forged_png(uint32_t width, uint32_t height, uint32_t bytes) {
    // A chunk's length leaves out its four type letters, hence the 4 taken off, while its checksum
    // covers them. `bytes` does not follow from the size: an honest file needs height * (4 * width
    // + 1), one filter byte before each row.
    return python(
        "def chunk(body):\n"
        "    return struct.pack('>I', len(body) - 4) + body + struct.pack('>I', zlib.crc32(body))\n"
        "head = struct.pack('>IIBBBBB', " +
        std::to_string(width) + ", " + std::to_string(height) +
        ", 8, 6, 0, 0, 0)\n"
        "rows = zlib.compress(bytes(" +
        std::to_string(bytes) +
        "))\n"
        "out.write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR' + head) + chunk(b'IDAT' + rows) + "
        "chunk(b'IEND'))");
}

class GraphicsImage : public testing::Test {
protected:
    // Returns whether the header was accepted, not whether something was drawn: a file whose
    // pixels fail to decode still stays as the source.
    bool show(const std::string& path, const std::string& content) {
        files[path] = content;
        // Callers reuse paths, so without this the old header or pixels would be found under the
        // new content's name.
        lv_image_cache_drop(path.c_str());
        // A source that fails keeps the old one, so there must be none.
        lv_image_set_src(image, nullptr);
        lv_image_set_src(image, path.c_str());
        screen.draw();
        return lv_image_get_src(image) != nullptr;
    }

    std::array<uint32_t, 2> pixels(int y = 0) { return {screen.at(0, y), screen.at(1, y)}; }

    // Must stand before `image`, whose initialiser needs the screen's root.
    Screen screen{9, 9};
    lv_obj_t* image = lv_image_create(screen.root);
};

TEST_F(GraphicsImage, ShowsEveryFormat) {
    // Each case gives the format, the bytes of a 2 x 1 picture and its two expected pixels. Colour
    // bytes are stored blue first, so {1, 2, 3} reads 0x030201. The indexed formats begin with a
    // palette of four bytes an entry and then pack pixels from the top bit down: 0b1101'0000 in I2
    // is entry 3, then entry 1.
    const std::tuple<lv_color_format_t, std::vector<uint8_t>, uint32_t, uint32_t> cases[] = {
        {LV_COLOR_FORMAT_L8, {0x10, 0xF0}, 0x101010, 0xF0F0F0},
        // White at 51 over black shows as 50.
        {LV_COLOR_FORMAT_AL88, {0x10, 255, 255, 51}, 0x101010, 0x323232},
        {LV_COLOR_FORMAT_RGB888, {1, 2, 3, 4, 5, 6}, 0x030201, 0x060504},
        {LV_COLOR_FORMAT_XRGB8888, {1, 2, 3, 0, 4, 5, 6, 0}, 0x030201, 0x060504},
        {LV_COLOR_FORMAT_ARGB8888, {1, 2, 3, 255, 255, 0, 0, 51}, 0x030201, 0x000032},
        {LV_COLOR_FORMAT_I1, {9, 9, 9, 0, 1, 2, 3, 255, 0b1000'0000}, 0x030201, 0},
        {LV_COLOR_FORMAT_I2,
         {0, 0, 0, 0, 1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 0b1101'0000},
         3,
         1},
    };
    for (const auto& [format, data, left, right] : cases) {
        ASSERT_TRUE(show("/a.image", image_file(format, 2, 1, data))) << int(format);
        EXPECT_THAT(pixels(), ElementsAre(left, right)) << int(format);
    }
    // A stride of 3 for a width of 2 leaves one padding byte, the 9, at the end of each row. Read
    // without the stride, the second row would show 9 and 3.
    ASSERT_TRUE(show("/a.image", image_file(LV_COLOR_FORMAT_L8, 2, 2, {1, 2, 9, 3, 4, 9}, 3)));
    EXPECT_THAT(pixels(1), ElementsAre(0x030303, 0x040404));
    ASSERT_TRUE(show("/a.png", small_png("RGBA")));
    EXPECT_THAT(pixels(), ElementsAre(0xFF8000, 0x000032));
    ASSERT_TRUE(show("/a.png", small_png("RGB")));
    EXPECT_THAT(pixels(), ElementsAre(0xFF8000, 0x0000FF));
}

TEST_F(GraphicsImage, RecoloursAndStretches) {
    lv_image_set_src(image, &I_load_error_9x9);
    lv_obj_set_style_image_recolor(image, lv_color_white(), 0);
    lv_obj_set_style_image_recolor_opa(image, LV_OPA_COVER, 0);
    EXPECT_EQ(screen.sketch()[2], "#.#...#.#");

    // Off again, or the dark middle pixel of the next picture would turn white too.
    lv_obj_set_style_image_recolor_opa(image, LV_OPA_TRANSP, 0);
    show("/a.image", image_file(LV_COLOR_FORMAT_L8, 3, 1, {255, 0, 255}));
    lv_obj_set_size(image, 6, 2);
    lv_image_set_inner_align(image, LV_IMAGE_ALIGN_STRETCH);
    EXPECT_EQ(screen.sketch()[1], "#++++#...");
    lv_image_set_antialias(image, false);
    EXPECT_EQ(screen.sketch()[1], "##..##...");
}

/// A picture of `width` x `height` pixels in memory, in `data`, which must outlive it.
lv_image_dsc_t picture(lv_color_format_t format, int32_t width, int32_t height,
                       const std::vector<uint8_t>& data) {
    return {
        .header = {.magic = LV_IMAGE_HEADER_MAGIC,
                   .cf = format,
                   .w = uint32_t(width),
                   .h = uint32_t(height),
                   .stride = uint32_t(width * lv_color_format_get_size(format))},
        .data_size = uint32_t(data.size()),
        .data = data.data(),
    };
}

TEST(GraphicsImageZoom, AWholeZoomRepeatsEachSourcePixelOverItsBlock) {
    // Wider than a piece of a row when zoomed, so that pieces start inside a source pixel's block.
    constexpr int32_t kWidth = 30, kHeight = 3;
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
        // The first byte counts from 0 to 89, so no two pixels share a colour and one taken from
        // the wrong place shows.
        data.insert(data.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    }
    const lv_image_dsc_t source = picture(LV_COLOR_FORMAT_RGB888, kWidth, kHeight, data);
    // On the OLED each pixel is its colour's luminance.
    const auto source_at = [&](int32_t x, int32_t y, lv_color_format_t format) {
        const uint8_t* p = &data[(y * kWidth + x) * 3];
        if (format == LV_COLOR_FORMAT_L8) return lv_color_luminance({p[0], p[1], p[2]}) * 0x010101u;
        return uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
    };
    struct Case {
        int32_t zoom_x, zoom_y, left;
        lv_color_format_t format;
    };
    // An edge off the screen starts the drawn part inside a block, or between two.
    for (const auto [zoom_x, zoom_y, left, format] : {
             Case{2, 2, 0, LV_COLOR_FORMAT_RGB888},
             Case{2, 2, -3, LV_COLOR_FORMAT_RGB888},
             Case{3, 1, -4, LV_COLOR_FORMAT_RGB888},
             Case{1, 2, -1, LV_COLOR_FORMAT_RGB888},
             Case{4, 3, -5, LV_COLOR_FORMAT_RGB888},
             Case{2, 2, 0, LV_COLOR_FORMAT_L8},
             Case{2, 2, -3, LV_COLOR_FORMAT_L8},
             Case{3, 1, -4, LV_COLOR_FORMAT_L8},
             Case{1, 2, -1, LV_COLOR_FORMAT_L8},
             Case{4, 3, -5, LV_COLOR_FORMAT_L8},
         }) {
        Screen screen(100, 9, format);
        lv_obj_t* image = stretched(screen, source, kWidth * zoom_x, kHeight * zoom_y);
        lv_obj_set_pos(image, left, left);
        screen.draw();
        for (int32_t y = 0; y < screen.height; ++y) {
            for (int32_t x = 0; x < screen.width; ++x) {
                // `left` is never positive and moves the picture on both axes, so u and v cannot
                // be negative and need a check at their upper ends alone. With zoom 2 and left -3,
                // x = 0 gives u = 3, the second column of source pixel 1, and x = 1 gives u = 4,
                // where pixel 2 starts.
                const int32_t u = x - left, v = y - left;
                const uint32_t expected = u < kWidth * zoom_x && v < kHeight * zoom_y
                                              ? source_at(u / zoom_x, v / zoom_y, format)
                                              : 0;
                ASSERT_EQ(screen.at(x, y), expected)
                    << zoom_x << "x" << zoom_y << " from " << left << " on " << int(format)
                    << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(GraphicsImage, ASourceThatFailsKeepsTheOldOne) {
    ASSERT_TRUE(show("/a.image", image_file(LV_COLOR_FORMAT_L8, 2, 1, {0x10, 0xF0})));
    for (const char* failing : {"/missing.image", "/broken.image"}) {
        files["/broken.image"] = "?";
        // Set directly, since `show` would empty the image first and leave no old source to keep.
        // The one-byte file is too short for a header.
        lv_image_set_src(image, failing);
        EXPECT_STREQ(static_cast<const char*>(lv_image_get_src(image)), "/a.image");
        EXPECT_EQ(lv_image_get_src_width(image), 2);
        screen.draw();
        EXPECT_THAT(pixels(), ElementsAre(0x101010, 0xF0F0F0));
    }
    // Emptied, it keeps its size.
    lv_image_set_src(image, nullptr);
    EXPECT_EQ(lv_image_get_src(image), nullptr);
    EXPECT_EQ(lv_image_get_src_width(image), 2);
    EXPECT_EQ(lv_obj_get_width(image), 2);
}

TEST_F(GraphicsImage, DamagedAndHugeFilesDrawNothing) {
    const std::vector<uint8_t> blank = screen.draw();
    // Only a header that cannot be read refuses the file; the rest shows when it is drawn.
    const auto draws = [&](const char* path, const std::string& content) {
        const bool accepted = show(path, content);
        return std::pair{accepted, screen.frame != blank};
    };
    using Outcome = std::pair<bool, bool>;
    const Outcome refused{false, false}, blank_but_accepted{true, false};

    // Twelve bytes are exactly enough: a palette of two entries of 4 bytes, and two rows of 9 bits
    // that take 2 bytes each.
    const std::string plain = image_file(LV_COLOR_FORMAT_I1, 9, 2, std::vector<uint8_t>(12));
    const std::string png = small_png("RGBA");
    lv_image_set_src(image, "/a.png");  // the path that the image keeps at the end
    // Taken before the damaged files go through, so that the comparison after them can tell memory
    // that a failed decode kept.
    const size_t free_heap = memmgr_get_free_heap();
    for (size_t size = 0; size < plain.size(); ++size) {
        EXPECT_EQ(draws("/a.image", plain.substr(0, size)),
                  size < sizeof(lv_image_header_t) ? refused : blank_but_accepted)
            << size;
    }
    for (size_t size = 0; size < png.size(); ++size) {
        // Just the drawing is checked, since acceptance turns on how much of the PNG's head is
        // left. Even a file that lacks nothing but its last byte must draw nothing.
        EXPECT_FALSE(draws("/a.png", png.substr(0, size)).second) << size;
    }
    // A chunk whose checksum is one bit off: the size's refuses the file, the rows' draw nothing.
    const size_t rows = png.find("IDAT");
    // A chunk's length stands in the four bytes before its type, high byte first; the lower two
    // are enough for a file this small. The casts keep a byte of 0x80 or more from turning
    // negative where char is signed.
    const size_t rows_sum = rows + 4 + (uint8_t(png[rows - 2]) << 8 | uint8_t(png[rows - 1]));
    // The size's checksum starts at 29: 8 bytes of signature, 4 of length, 4 of type and 13 of
    // IHDR data.
    for (const auto& [at, outcome] :
         {std::pair{size_t{29}, refused}, {rows_sum, blank_but_accepted}}) {
        std::string bad = png;
        bad[at] ^= 1;
        EXPECT_EQ(draws("/a.png", bad), outcome) << at;
    }
    const std::vector<uint8_t> plenty(2'000'000);
    // Among these are an empty width, a stride shorter than a row, sizes far beyond the data, a
    // wrong magic byte and a flag that announces compressed data. At 65535 x 65535 in ARGB8888 the
    // byte count is 17,179,344,900, which does not fit 32 bits. The 12 header bytes can be read in
    // all of them, so all are accepted as a source.
    for (const std::string& bad : {
             image_file(LV_COLOR_FORMAT_L8, 0, 1, {1}),
             image_file(LV_COLOR_FORMAT_L8, 4, 1, {1, 2, 3, 4}, 2),
             image_file(LV_COLOR_FORMAT_ARGB8888, 65535, 65535, {1, 2, 3, 4}),
             image_file(LV_COLOR_FORMAT_I8, 65535, 65535, plenty),
             image_file(LV_COLOR_FORMAT_L8, 2000, 1000, plenty),
             image_file(lv_color_format_t(0x7F), 1, 1, {1, 2, 3, 4}),
             image_file(lv_color_format_t(0xFF), 1, 1, {1, 2, 3, 4}),
             std::string(plain).replace(0, 1, "?"),
             std::string(plain).replace(2, 1, "\x08"),
         }) {
        EXPECT_EQ(draws("/a.image", bad), blank_but_accepted);
    }
    // An absurd header gives the object its size.
    draws("/a.image", image_file(LV_COLOR_FORMAT_ARGB8888, 65535, 65535, {1, 2, 3, 4}));
    EXPECT_EQ(lv_image_get_src_width(image), 65535);
    EXPECT_EQ(draws("/a.png", forged_png(0x7FFFFFFF, 0x7FFFFFFF, 5)), refused);
    // These pixels would take 64,000,000 bytes, from a stream of 5. The next file is the opposite:
    // one pixel that needs 5 bytes, and a stream that unpacks to 20,000,000.
    EXPECT_EQ(draws("/a.png", forged_png(4000, 4000, 5)), blank_but_accepted);
    EXPECT_EQ(draws("/a.png", forged_png(1, 1, 20'000'000)), blank_but_accepted);
    // Cached headers and pictures would count as lost memory, so the whole cache goes before the
    // heap is compared.
    lv_image_cache_drop(nullptr);
    EXPECT_NEAR(memmgr_get_free_heap(), free_heap, 100);

    const std::string large = forged_png(300, 300, 300 * 1201);
    EXPECT_EQ(draws("/a.png", large), blank_but_accepted);  // transparent, but decoded
    EXPECT_EQ(lv_image_get_src_width(image), 300);
    // Below the 360,000 bytes that 300 x 300 pixels of 4 bytes take. `show` drops the cached
    // picture, so the file that decoded a moment ago is decoded again under this limit, which also
    // stays for the random rounds.
    largest_allocation = 100'000;
    EXPECT_EQ(draws("/a.png", large), blank_but_accepted);

    // A fixed seed gives the same damage on each run. Even rounds change a byte anywhere in the
    // PNG; odd rounds change one of the 12 header bytes and append 2000 bytes, so that altered
    // sizes find data to read. No result is expected: the program just has to survive.
    std::mt19937 random(1);
    for (int round = 0; round < 2000; ++round) {
        std::string bad = round % 2 ? plain + std::string(2000, '\xFF') : png;
        bad[random() % (round % 2 ? 12 : bad.size())] = random();
        show(round % 2 ? "/a.image" : "/a.png", bad);
    }
}

TEST_F(GraphicsImage, TheCacheKeepsWhatWasUsedLast) {
    const std::string third =
        image_file(LV_COLOR_FORMAT_L8, 600, 500, std::vector<uint8_t>(300'000));
    const auto opens = [&](const char* path) {
        files[path] = third;
        files_opened = 0;
        lv_image_set_src(image, path);
        screen.draw();
        return files_opened;
    };
    // Braces evaluate from left to right, which the order of these calls relies on. Three pictures
    // of 300,000 bytes fit. The second use of /a leaves /b the oldest, so /d pushes out /b: /a
    // still costs nothing, and /b is opened twice again.
    EXPECT_THAT(
        (std::array{opens("/a.image"), opens("/b.image"), opens("/c.image"), opens("/a.image"),
                    opens("/d.image"), opens("/a.image"), opens("/b.image")}),
        // A file that is not in the cache is opened for its header, and again when it is drawn.
        ElementsAre(2, 2, 2, 0, 2, 0, 2));

    lv_image_header_t header;
    ASSERT_EQ(lv_image_decoder_get_info("/a.image", &header), LV_RESULT_OK);
    // The cache goes by path and does not notice new content: the old width of 600 stays until the
    // path is dropped.
    files["/a.image"] = image_file(LV_COLOR_FORMAT_L8, 1, 1, {0});
    lv_image_decoder_get_info("/a.image", &header);
    EXPECT_EQ(header.w, 600);
    lv_image_cache_drop("/a.image");
    lv_image_decoder_get_info("/a.image", &header);
    EXPECT_EQ(header.w, 1);
}

TEST_F(GraphicsImage, TheCacheKeepsTheNewestHundredHeadersBesideItsPictures) {
    lv_image_cache_drop(nullptr);
    const std::string file = image_file(LV_COLOR_FORMAT_L8, 1, 1, {0});
    const auto path = [](int number) { return "/" + std::to_string(number) + ".image"; };
    const auto opens = [&](int number, bool drawn = false) {
        files[path(number)] = file;
        files_opened = 0;
        lv_image_header_t header;
        lv_image_decoder_get_info(path(number).c_str(), &header);
        if (drawn) {
            lv_image_set_src(image, path(number).c_str());
            screen.draw();
        }
        return files_opened;
    };
    // Fills the cache with headers 0 to 99. Drawing 50 turns its header into a picture, which
    // makes room for header 100. Asking for 0 makes it the newest, so 101 pushes out 1, and
    // fetching 1 again pushes out 2.
    for (int number = 0; number < 100; ++number) opens(number);
    EXPECT_EQ(opens(50, true), 1) << "its pixels take the place of its header";
    EXPECT_EQ(opens(100), 1);
    EXPECT_EQ(opens(0), 0) << "a hundred headers beside a picture";
    EXPECT_EQ(opens(101), 1);
    EXPECT_EQ(opens(1), 1) << "the header used least recently went";
    lv_image_cache_drop(path(50).c_str());
    // Header 102 pushes out 3 although picture 50 is gone, and 3 then pushes out 4, so 5 is still
    // there.
    EXPECT_EQ(opens(102), 1);
    EXPECT_EQ(opens(3), 1) << "a picture dropped leaves no room for another header";
    EXPECT_EQ(opens(5), 0);
    lv_image_set_src(image, nullptr);
    lv_image_cache_drop(nullptr);
}

TEST_F(GraphicsImage, AFileIsReadInItsOwnPartsWithoutAReadAhead) {
    // Larger than the drive's read-ahead block, which a header of 12 bytes would fill.
    const std::vector<uint8_t> rows(100 * 2);
    for (const auto& [path, content] : {
             std::pair{"/a.image", image_file(LV_COLOR_FORMAT_L8, 100, 2, rows)},
             {"/b.png", forged_png(100, 2, 100 * 4 * 2 + 2)},
         }) {
        files[path] = content;
        bytes_read = 0;
        reads = 0;
        lv_image_set_src(image, path);
        // A PNG tells its size in its 8-byte signature and the 25 bytes of its IHDR chunk; the
        // other format has a 12-byte header.
        const size_t head = std::string_view(path).ends_with(".png") ? 33 : 12;
        EXPECT_EQ(std::pair(reads, bytes_read), std::pair(1, head)) << path;

        bytes_read = 0;
        reads = 0;
        screen.draw();
        // Drawing reads the head once more and then the rest in one go: the 200 bytes of rows, 212
        // in all, or for a PNG the whole file with its head included.
        const size_t body = std::string_view(path).ends_with(".png") ? content.size() : rows.size();
        EXPECT_EQ(std::pair(reads, bytes_read), std::pair(2, head + body)) << path;
        EXPECT_EQ(lv_image_get_src_width(image), 100);
    }
}

TEST(GraphicsImageRecoloured, APictureRecolouredInFullCoversByItsAlphaAlone) {
    // Wider than a piece of a row and more rows than a block holds, each pixel's alpha its own
    // and its colour never shown.
    constexpr int32_t kWidth = 60, kHeight = 5;
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
        data.insert(data.end(), {uint8_t(i * 5), uint8_t(i), uint8_t(255 - i), uint8_t(i * 37)});
    }
    const lv_image_dsc_t source = picture(LV_COLOR_FORMAT_ARGB8888, kWidth, kHeight, data);
    const lv_color_t recolour = lv_color_hex(0x40C080);
    struct Case {
        lv_color_format_t format;
        lv_opa_t opa;
        int32_t zoom;
    };
    for (const auto [format, opa, zoom] : {
             Case{LV_COLOR_FORMAT_L8, LV_OPA_COVER, 1},
             Case{LV_COLOR_FORMAT_L8, LV_OPA_50, 1},
             Case{LV_COLOR_FORMAT_RGB888, LV_OPA_COVER, 1},
             Case{LV_COLOR_FORMAT_RGB888, lv_opa_t(180), 1},
             Case{LV_COLOR_FORMAT_L8, LV_OPA_COVER, 2},
         }) {
        Screen screen(100, 8, format);
        lv_obj_t* image = stretched(screen, source, kWidth * zoom, kHeight * zoom);
        lv_obj_set_pos(image, -3, 1);
        lv_obj_set_style_image_recolor(image, recolour, 0);
        lv_obj_set_style_image_recolor_opa(image, LV_OPA_COVER, 0);
        lv_obj_set_style_image_opa(image, opa, 0);
        screen.draw();
        for (int32_t y = 0; y < screen.height; ++y) {
            for (int32_t x = 0; x < screen.width; ++x) {
                const int32_t u = x + 3, v = y - 1;
                uint32_t expected = 0;
                // The picture starts at row 1, so v is -1 on the top row. That has to be ruled out
                // before the division, since -1 / 2 is 0 and would pass for the first row.
                if (v >= 0 && u < kWidth * zoom && v < kHeight * zoom) {
                    // The expected alpha is the pixel's own, the last of its four bytes, scaled by
                    // the object's opacity. One that covers shows the colour unmixed; a lower one
                    // mixes it with the black below.
                    const uint8_t alpha =
                        gfx::scale(data[((v / zoom) * kWidth + u / zoom) * 4 + 3], opa);
                    const auto shown = [&](uint8_t channel) {
                        return uint32_t(gfx::covers(alpha) ? channel
                                                           : gfx::over(channel, 0, alpha));
                    };
                    if (format == LV_COLOR_FORMAT_L8) {
                        expected = shown(lv_color_luminance(recolour)) * 0x010101U;
                    } else {
                        expected = shown(recolour.red) << 16 | shown(recolour.green) << 8 |
                                   shown(recolour.blue);
                    }
                }
                ASSERT_EQ(screen.at(x, y), expected) << int(format) << " at " << int(opa)
                                                     << " zoom " << zoom << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsImageOnGrey, ShowsAColourPictureAsItsLuminance) {
    Screen screen{4, 1, LV_COLOR_FORMAT_L8};
    // Red, green and blue, each stored blue first; the first is left of the screen.
    files["/colours.image"] =
        image_file(LV_COLOR_FORMAT_RGB888, 3, 1, {0, 0, 255, 0, 255, 0, 255, 0, 0});
    lv_obj_t* image = lv_image_create(screen.root);
    lv_image_set_src(image, "/colours.image");
    lv_obj_set_x(image, -1);
    // Full green gives 255 * 151 / 256 = 150.4 and full blue 255 * 28 / 256 = 27.9, both cut to
    // whole numbers. Column 2 lies past the picture and stays black.
    screen.draw();
    // 151 and 28 of 256 for full green and blue.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(2, 0)}),
                ElementsAre(150 * 0x010101U, 27 * 0x010101U, 0U));

    lv_obj_set_style_image_opa(image, LV_OPA_50, 0);  // the way through blending
    screen.draw();
    EXPECT_EQ(screen.at(0, 0), 74 * 0x010101U);  // 150 * 127 / 256
}

}  // namespace
}  // namespace test::graphics
