#include "lib/toolbox/bit_queue.h"

#include <algorithm>

#include "lib/daxo/core/check.h"

void bit_queue_init(BitQ* bit_queue, const uint8_t* buffer, size_t size_bits) {
    daxo_check(bit_queue && buffer);
    *bit_queue = {
        .buffer = buffer,
        .size_bytes = size_bits / 8 + (size_bits % 8 != 0 ? 1 : 0),
        .size_bits = size_bits,
        .byte_pos = 0,
        .bit_pos = 0,
        .bit_pos_total = 0,
    };
}

size_t bit_queue_read(BitQ* bit_queue, size_t width) {
    daxo_check(bit_queue && width <= 32);
    BitQ& q = *bit_queue;
    // A field of a byte or less short of the end, as a picture's run lengths are: one or two
    // bytes read at once, with no loop.
    if (width - 1 < 8 && q.bit_pos_total + width <= q.size_bits) {
        const size_t total = q.bit_pos_total;
        const uint8_t* const at = q.buffer + total / 8;
        const size_t used = total % 8;
        uint32_t window = uint32_t{at[0]} << 8;
        if (used + width > 8) window |= at[1];
        q.bit_pos_total = total + width;
        q.byte_pos = (q.bit_pos_total - 1) / 8;
        q.bit_pos = q.bit_pos_total - 8 * q.byte_pos;
        return window >> (16 - used - width) & ((1u << width) - 1);
    }
    size_t result = 0;
    // The end is tested before each piece only, so the last byte may be read past `size_bits`.
    while (width > 0 && q.bit_pos_total < q.size_bits) {
        if (q.bit_pos == 8) {
            ++q.byte_pos;
            q.bit_pos = 0;
        }
        const size_t left_in_byte = 8 - q.bit_pos;
        const size_t take = std::min(left_in_byte, width);
        const size_t bits = q.buffer[q.byte_pos] >> (left_in_byte - take);
        result = result << take | (bits & ((1u << take) - 1));
        q.bit_pos += take;
        q.bit_pos_total += take;
        width -= take;
    }
    return result;
}

bool bit_queue_end(const BitQ* bit_queue) {
    daxo_check(bit_queue);
    return bit_queue->bit_pos_total >= bit_queue->size_bits;
}
