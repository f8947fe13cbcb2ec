#include "lib/toolbox/bit_queue.h"

#include <algorithm>

#include "lib/daxo/core/check.h"

void bit_queue_init(BitQ* bit_queue, const uint8_t* buffer, size_t size_bits) {
    daxo_check(bit_queue && buffer);
    *bit_queue = {buffer, size_bits, 0};
}

size_t bit_queue_read(BitQ* bit_queue, size_t width) {
    daxo_check(bit_queue && width <= 32);
    size_t& position = bit_queue->bit_pos_total;
    size_t result = 0;
    while (width > 0 && position < bit_queue->size_bits) {
        const size_t left_in_byte = 8 - position % 8;
        const size_t take = std::min(left_in_byte, width);
        const size_t bits = bit_queue->buffer[position / 8] >> (left_in_byte - take);
        result = result << take | (bits & ((1u << take) - 1));
        position += take;
        width -= take;
    }
    return result;
}

bool bit_queue_end(const BitQ* bit_queue) {
    daxo_check(bit_queue);
    return bit_queue->bit_pos_total >= bit_queue->size_bits;
}
