#include "lib/toolbox/compress.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

extern "C" {
#include <heatshrink_decoder.h>
}

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/log.h"

struct CompressStreamDecoder {
    virtual ~CompressStreamDecoder() = default;

    ssize_t read(std::span<uint8_t> out) {
        const ssize_t count = out.empty() ? 0 : decode(out);
        if (count > 0) position_ += static_cast<size_t>(count);
        return count;
    }

    size_t tell() const { return position_; }

    virtual bool seek(size_t position) = 0;

    bool reset() {
        position_ = 0;
        return restart();
    }

protected:
    CompressStreamDecoder(size_t input_size, CompressIoCallback read_cb, void* read_context)
        : input_(input_size), read_cb_(read_cb), read_context_(read_context) {}

    virtual ssize_t decode(std::span<uint8_t> out) = 0;
    virtual bool restart() = 0;

    /// Overwrites `input_` with the source's next bytes; answers as the source does.
    int32_t refill() { return read_cb_(read_context_, input_.data(), input_.size()); }

    bool skip_to(size_t position, size_t step) {
        daxo_check(position >= position_);
        std::vector<uint8_t> discarded(std::min(step, position - position_));
        while (position_ < position) {
            if (read({discarded.data(), std::min(step, position - position_)}) <= 0) return false;
        }
        return true;
    }

    std::vector<uint8_t> input_;

private:
    CompressIoCallback read_cb_;
    void* read_context_;
    size_t position_ = 0;
};

namespace {

constexpr char kTag[] = "Compress";

class GzipDecoder final : public CompressStreamDecoder {
public:
    GzipDecoder(CompressIoCallback read_cb, void* read_context)
        : CompressStreamDecoder(kInputSize, read_cb, read_context) {}

    ~GzipDecoder() override { inflateEnd(&stream_); }

    bool seek(size_t position) override {
        if (skip_to(position, kSkipStep)) return true;
        DAXO_LOG_E(kTag, "gz_read error");
        return false;
    }

private:
    static constexpr size_t kInputSize = 8192;
    static constexpr size_t kSkipStep = 1024;
    static constexpr int kGzipWrapperOnly = 16;

    bool restart() override {
        inflateEnd(&stream_);
        stream_ = {};
        stream_.zalloc = [](void*, uInt count, uInt size) { return calloc(count, size); };
        stream_.zfree = [](void*, void* memory) { free(memory); };
        source_ended_ = false;
        stream_ended_ = false;

        const int result = inflateInit2(&stream_, MAX_WBITS + kGzipWrapperOnly);
        if (result != Z_OK) DAXO_LOG_E(kTag, "inflateInit2 returned %d", result);
        return result == Z_OK;
    }

    ssize_t decode(std::span<uint8_t> out) override {
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());

        while (stream_.avail_out > 0 && !stream_ended_) {
            if (stream_.avail_in == 0 && !source_ended_ && !feed()) return -1;

            // With room for output, Z_BUF_ERROR can only mean that the source was cut short.
            const int result = inflate(&stream_, Z_NO_FLUSH);
            stream_ended_ = result == Z_STREAM_END;
            if (result != Z_OK && !stream_ended_) {
                DAXO_LOG_E(kTag, "gz_read: inflate returned %d (%s)", result,
                           stream_.msg ? stream_.msg : "no message");
                return -1;
            }
        }
        return stream_.next_out - out.data();
    }

    bool feed() {
        const int32_t count = refill();
        if (count < 0) {
            DAXO_LOG_E(kTag, "gz_read: read_cb failed with %" PRId32, count);
            return false;
        }
        source_ended_ = count == 0;
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(count);
        return true;
    }

    z_stream stream_{};
    bool source_ended_ = false;
    bool stream_ended_ = false;
};

class HeatshrinkDecoder final : public CompressStreamDecoder {
public:
    /// Takes ownership of `decoder`.
    HeatshrinkDecoder(heatshrink_decoder* decoder, CompressIoCallback read_cb, void* read_context)
        : CompressStreamDecoder(decoder->input_buffer_size, read_cb, read_context),
          decoder_(decoder) {}

    ~HeatshrinkDecoder() override { heatshrink_decoder_free(decoder_); }

    bool seek(size_t position) override { return skip_to(position, input_.size()); }

private:
    bool restart() override {
        heatshrink_decoder_reset(decoder_);
        return true;
    }

    ssize_t decode(std::span<uint8_t> out) override {
        for (auto rest = out;;) {
            size_t produced = 0;
            if (heatshrink_decoder_poll(decoder_, rest.data(), rest.size(), &produced) < 0) break;
            rest = rest.subspan(produced);
            if (rest.empty()) return std::ssize(out);

            // The decoder has run dry, and its buffer is as large as ours: all of this fits.
            const int32_t count = refill();
            size_t taken = 0;
            if (count <= 0) break;
            heatshrink_decoder_sink(decoder_, input_.data(), static_cast<size_t>(count), &taken);
            if (taken != static_cast<size_t>(count)) break;
        }
        return -1;
    }

    heatshrink_decoder* decoder_;
};

CompressStreamDecoder* make_heatshrink(const CompressConfigHeatshrink* config,
                                       CompressIoCallback read_cb, void* read_context) {
    daxo_check(config);
    if (config->window_sz2 > UINT8_MAX || config->lookahead_sz2 > UINT8_MAX) return nullptr;
    heatshrink_decoder* decoder =
        heatshrink_decoder_alloc(config->input_buffer_sz, static_cast<uint8_t>(config->window_sz2),
                                 static_cast<uint8_t>(config->lookahead_sz2));
    return decoder ? new HeatshrinkDecoder(decoder, read_cb, read_context) : nullptr;
}

CompressStreamDecoder* make_gzip(CompressIoCallback read_cb, void* read_context) {
    auto decoder = std::make_unique<GzipDecoder>(read_cb, read_context);
    return decoder->reset() ? decoder.release() : nullptr;
}

}  // namespace

CompressStreamDecoder* compress_stream_decoder_alloc(CompressType type, const void* config,
                                                     CompressIoCallback read_cb,
                                                     void* read_context) {
    daxo_check(read_cb);
    switch (type) {
    case CompressTypeHeatshrink:
        return make_heatshrink(static_cast<const CompressConfigHeatshrink*>(config), read_cb,
                               read_context);
    case CompressTypeGzip: return make_gzip(read_cb, read_context);
    default: daxo_crash("Unimplemented");
    }
}

void compress_stream_decoder_free(CompressStreamDecoder* instance) {
    daxo_check(instance);
    delete instance;
}

ssize_t compress_stream_decoder_read(CompressStreamDecoder* instance, uint8_t* data_out,
                                     size_t data_out_size) {
    daxo_check(instance && data_out);
    return instance->read({data_out, data_out_size});
}

size_t compress_stream_decoder_tell(const CompressStreamDecoder* instance) {
    daxo_check(instance);
    return instance->tell();
}

bool compress_stream_decoder_seek(CompressStreamDecoder* instance, size_t position) {
    daxo_check(instance);
    return instance->seek(position);
}

bool compress_stream_decoder_reset(CompressStreamDecoder* instance) {
    daxo_check(instance);
    return instance->reset();
}
