#include "lib/toolbox/tar/source.h"

#include <string_view>
#include <vector>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/compress.h"
#include "lib/toolbox/tar/archive_file.h"
#include "lib/toolbox/tar/header.h"

namespace tar {
namespace {

constexpr std::string_view kHeatshrinkMagic = "HSDS";
constexpr std::string_view kGzipDeflateMagic = "\x1F\x8B\x08";
constexpr uint16_t kHeatshrinkInputSize = 16384;

struct [[gnu::packed]] HeatshrinkStreamHeader {
    char magic[4];
    uint8_t version;
    uint8_t window_sz2;
    uint8_t lookahead_sz2;
};
static_assert(sizeof(HeatshrinkStreamHeader) == 7);

using OwnedDecoder = daxo::Owned<CompressStreamDecoder, compress_stream_decoder_free>;

class PlainSource final : public Source {
public:
    explicit PlainSource(File* file) : file_(file) {}

    bool read(std::span<uint8_t> data) override {
        return storage_file_read(file_, data.data(), data.size()) == data.size();
    }

    bool seek(uint32_t offset) override { return storage_file_seek(file_, offset, true); }
    bool verify_rest() override { return true; }

private:
    File* file_;
};

class CompressedSource final : public Source {
public:
    CompressedSource(File* file, OwnedDecoder decoder, CompressType type)
        : file_(file), decoder_(std::move(decoder)), type_(type) {}

    bool read(std::span<uint8_t> data) override { return read_some(data) == std::ssize(data); }

    bool seek(uint32_t offset) override {
        if (offset == 0) {
            const uint32_t header_size =
                type_ == CompressTypeHeatshrink ? sizeof(HeatshrinkStreamHeader) : 0;
            return storage_file_seek(file_, header_size, true) &&
                   compress_stream_decoder_reset(decoder_);
        }
        return offset >= compress_stream_decoder_tell(decoder_) &&
               compress_stream_decoder_seek(decoder_, offset);
    }

    bool verify_rest() override {
        if (type_ != CompressTypeGzip) return true;
        std::vector<uint8_t> discarded(kRecordSize);
        ssize_t count;
        do {
            count = read_some(discarded);
        } while (count > 0);
        return count == 0;
    }

private:
    ssize_t read_some(std::span<uint8_t> data) {
        return compress_stream_decoder_read(decoder_, data.data(), data.size());
    }

    File* file_;
    OwnedDecoder decoder_;
    CompressType type_;
};

int32_t read_compressed(void* context, uint8_t* buffer, size_t size) {
    auto* file = static_cast<File*>(context);
    const size_t count = storage_file_read(file, buffer, size);
    return storage_file_get_error(file) == FSE_OK ? static_cast<int32_t>(count) : -1;
}

std::unique_ptr<Source> make_compressed(File* file, CompressType type, const void* config) {
    OwnedDecoder decoder{compress_stream_decoder_alloc(type, config, read_compressed, file)};
    if (!decoder) return nullptr;
    return std::make_unique<CompressedSource>(file, std::move(decoder), type);
}

std::unique_ptr<Source> make_heatshrink(File* file) {
    HeatshrinkStreamHeader header;
    if (!storage_file_seek(file, 0, true) ||
        storage_file_read(file, &header, sizeof(header)) != sizeof(header) ||
        std::string_view{header.magic, sizeof(header.magic)} != kHeatshrinkMagic) {
        return nullptr;
    }
    const CompressConfigHeatshrink config{header.window_sz2, header.lookahead_sz2,
                                          kHeatshrinkInputSize};
    return make_compressed(file, CompressTypeHeatshrink, &config);
}

bool has_at(File* file, uint32_t offset, std::string_view magic) {
    char found[kUstarMagic.size()];
    return storage_file_seek(file, offset, true) &&
           std::string_view{found, storage_file_read(file, found, sizeof(found))}.starts_with(
               magic);
}

}  // namespace

std::unique_ptr<Source> make_source(File* file, TarOpenMode mode) {
    switch (mode) {
    case TarOpenModeRead: return std::make_unique<PlainSource>(file);
    case TarOpenModeReadGzip: return make_compressed(file, CompressTypeGzip, nullptr);
    case TarOpenModeReadHeatshrink: return make_heatshrink(file);
    default: return nullptr;
    }
}

TarOpenMode detect_mode(File* file) {
    if (has_at(file, 0, kHeatshrinkMagic)) {
        DAXO_LOG_D(kTag, "Heatshrink detected");
        return TarOpenModeReadHeatshrink;
    }
    if (has_at(file, 0, kGzipDeflateMagic)) {
        DAXO_LOG_D(kTag, "Gzip detected");
        return TarOpenModeReadGzip;
    }
    if (has_at(file, offsetof(Header, magic), kUstarMagic)) {
        DAXO_LOG_D(kTag, "Tarball detected");
    } else {
        DAXO_LOG_W(kTag, "File format cannot be recognized, assuming TAR");
    }
    return TarOpenModeRead;
}

}  // namespace tar
