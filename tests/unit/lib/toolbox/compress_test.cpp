/*
 * Decompresses what the host's gzip and heatshrink tools wrote and compares it with the plain
 * text. Decoder feeds the stream decoder from a string through a callback, and the fixture builds
 * the plain text and holds the sequence of reads, seeks and restarts that both formats share. That
 * sequence stops 40 bytes before the end, so that each format's test can check its own behaviour
 * there.
 */
#include "lib/toolbox/compress.h"

#include <optional>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

/// A decoder over bytes in memory, which it gets in pieces of an awkward size.
struct Decoder {
    Decoder(CompressType type, std::string compressed, CompressConfigHeatshrink config = {})
        : source(std::move(compressed)),
          handle(compress_stream_decoder_alloc(type, &config, supply, this)) {}

    std::optional<std::string> read(size_t size) {
        std::string out(size, '\0');
        const ssize_t count =
            compress_stream_decoder_read(handle, reinterpret_cast<uint8_t*>(out.data()), size);
        // A negative count becomes nullopt, while a short read, or an empty one at the end, comes
        // back as the bytes that arrived.
        return count < 0 ? std::nullopt : std::optional{out.substr(0, size_t(count))};
    }

    // Hands over at most 777 bytes a call and returns 0 once the source is used up. With `fails`
    // set it returns -3 instead.
    static int32_t supply(void* context, uint8_t* buffer, size_t size) {
        auto& self = *static_cast<Decoder*>(context);
        const size_t count = self.source.copy(reinterpret_cast<char*>(buffer),
                                              std::min<size_t>(size, 777), self.taken);
        self.taken += count;
        return self.fails ? -3 : int32_t(count);
    }

    std::string source;
    size_t taken = 0;
    bool fails = false;
    // Declared last, because its construction passes `this` to the decoder: the members above are
    // ready by then, and they outlive the handle.
    daxo::Owned<CompressStreamDecoder, compress_stream_decoder_free> handle;
};

struct ToolboxCompress : testing::Test {
    ToolboxCompress() {
        // The text is 39,480 bytes of lines that repeat every 97, then 100,000 random bytes, then
        // a run of 20,000 'z'.
        for (int line = 0; line < 5000; ++line) plain += "line " + std::to_string(line % 97) + "\n";
        plain += test::random_bytes(100'000) + std::string(20'000, 'z');
        host.write("plain", plain);
    }

    void expect_reads_seeks_and_restarts(Decoder& decoder) {
        EXPECT_EQ(decoder.read(1), plain.substr(0, 1));
        EXPECT_TRUE(compress_stream_decoder_seek(decoder.handle, 1));
        // Offset 50,001 lies among the random bytes, where a read from a slightly wrong place
        // could hardly match.
        EXPECT_TRUE(compress_stream_decoder_seek(decoder.handle, 50'001));
        EXPECT_EQ(decoder.read(300), plain.substr(50'001, 300));
        EXPECT_EQ(compress_stream_decoder_tell(decoder.handle), 50'301u);

        // The reset makes the decoder start over, so the source has to be rewound first or it
        // would go on from the middle.
        decoder.taken = 0;
        EXPECT_TRUE(compress_stream_decoder_reset(decoder.handle));
        EXPECT_TRUE(decoder.read(plain.size() - 40) == plain.substr(0, plain.size() - 40));
    }

    test::HostFolder host;
    std::string plain;
};

TEST_F(ToolboxCompress, ReadsWhatGzipWrote) {
    Decoder decoder{CompressTypeGzip, host.run("gzip -9 -c plain; echo second member | gzip")};
    expect_reads_seeks_and_restarts(decoder);
    EXPECT_EQ(decoder.read(100), std::string(40, 'z'));
    EXPECT_EQ(decoder.read(100), "");
    // Seeking past the end is an error that sticks: the next seek crashes, even though its target
    // is within the text.
    EXPECT_FALSE(compress_stream_decoder_seek(decoder.handle, plain.size() + 1));
    EXPECT_TRUE(test::wait_for_console("gz_read error"));
    EXPECT_DEATH(compress_stream_decoder_seek(decoder.handle, 1), "CRASH");
}

TEST_F(ToolboxCompress, ReadsWhatHeatshrinkWrote) {
    for (const CompressConfigHeatshrink config :
         {CompressConfigHeatshrink{4, 3, 1}, {8, 4, 512}, {13, 6, 16384}}) {
        const std::string command = "heatshrink -e -w " + std::to_string(config.window_sz2) +
                                    " -l " + std::to_string(config.lookahead_sz2) + " plain";
        Decoder decoder{CompressTypeHeatshrink, host.run(command), config};
        expect_reads_seeks_and_restarts(decoder);
        EXPECT_EQ(decoder.read(39), std::string(39, 'z'));
        // One 'z' is left and two are asked for. Here that is an error, where gzip gives a short
        // read.
        EXPECT_EQ(decoder.read(2), std::nullopt);
    }
    EXPECT_FALSE(Decoder(CompressTypeHeatshrink, "", {16, 4, 512}).handle);
    // 264 is 8 in its low eight bits, so it would pass for a valid window if it were narrowed to a
    // byte before the check.
    EXPECT_FALSE(Decoder(CompressTypeHeatshrink, "", {256 + 8, 4, 512}).handle);
}

TEST_F(ToolboxCompress, DamagedGzipIsAnErrorAndNotAnEnd) {
    const std::string sound = host.run("gzip -c plain");
    std::string bad_checksum = sound;
    // A gzip stream ends in four bytes of CRC and four of length, so the sixth byte from the end
    // belongs to the CRC.
    bad_checksum[sound.size() - 6] ^= 1;
    const std::string zlib_wrapped{"\x78\x9C\x03\0\0\0\0\x01", 8};
    for (const std::string& bytes :
         {std::string{}, sound.substr(0, sound.size() / 2), sound.substr(0, sound.size() - 1),
          bad_checksum, zlib_wrapped}) {
        // Asking for one byte more than the text makes the decoder go on to the trailer, where a
        // wrong checksum or a missing last byte shows.
        EXPECT_FALSE(Decoder(CompressTypeGzip, bytes).read(plain.size() + 1)) << bytes.size();
    }
    EXPECT_TRUE(test::wait_for_console("inflate returned -3 (incorrect header check)"));

    Decoder failing{CompressTypeGzip, sound};
    failing.fails = true;
    EXPECT_FALSE(failing.read(1));
    EXPECT_TRUE(test::wait_for_console("gz_read: read_cb failed with -3"));
}

}  // namespace
