#include "lib/toolbox/rle.h"

#include <algorithm>
#include <cstring>

#include "lib/daxo/core/check.h"

namespace {

constexpr uint8_t kLiteralFlag = 0x80;
constexpr size_t kMaxRun = 0x7F;
constexpr size_t kMinRepeat = 3;
/// Fewer equal blocks than this do not pay for breaking a literal run.
constexpr size_t kRepeatThatEndsLiteral = 5;

/// The blocks that are still to be encoded.
struct Blocks {
    const uint8_t* data;
    size_t count;
    size_t size;

    bool equals_next(size_t index) const {
        return memcmp(data + index * size, data + (index + 1) * size, size) == 0;
    }

    size_t repeat_length() const {
        const size_t limit = std::min(count, kMaxRun);
        size_t length = 1;
        while (length < limit && equals_next(length - 1)) ++length;
        return length;
    }

    size_t literal_length() const {
        size_t length = 0;  // Blocks before the current row of equal ones.
        for (size_t index = 0; index + 1 < count; ++index) {
            if (!equals_next(index)) {
                length = index + 1;
                if (length >= kMaxRun) return kMaxRun;
            } else if (index + 2 - length >= kRepeatThatEndsLiteral) {
                return length;
            }
        }
        return std::min(count, kMaxRun);
    }
};

}  // namespace

bool rle_compress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                  size_t blk_size, size_t* result_len) {
    daxo_check(src && dest && blk_size > 0 && result_len);
    *result_len = 0;
    size_t out = 0;
    for (Blocks rest{src, src_len / blk_size, blk_size}; rest.count > 0;) {
        const size_t repeats = rest.repeat_length();
        const bool is_repeat = repeats >= kMinRepeat;
        const size_t length = is_repeat ? repeats : rest.literal_length();
        const size_t payload = is_repeat ? blk_size : length * blk_size;
        if (out + 1 + payload >= dest_len) return false;

        dest[out] = static_cast<uint8_t>(is_repeat ? length : kLiteralFlag | length);
        memcpy(dest + out + 1, rest.data, payload);
        out += 1 + payload;
        rest.data += length * blk_size;
        rest.count -= length;
    }
    *result_len = out;
    return true;
}

bool rle_decompress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                    size_t blk_size, size_t* result_len) {
    daxo_check(src && dest && blk_size > 0 && result_len);
    size_t out = 0;
    for (size_t in = 0; in < src_len;) {
        const uint8_t op = src[in++];
        const bool is_literal = op & kLiteralFlag;
        const size_t produced = (op & kMaxRun) * blk_size;
        const size_t payload = is_literal ? produced : blk_size;
        if (payload > src_len - in || produced > dest_len - out) return false;

        if (is_literal) {
            memcpy(dest + out, src + in, produced);
        } else if (blk_size == 1) {
            memset(dest + out, src[in], produced);
        } else {
            for (size_t at = 0; at < produced; at += blk_size) {
                memcpy(dest + out + at, src + in, blk_size);
            }
        }
        in += payload;
        out += produced;
    }
    *result_len = out;
    return true;
}
