/// Words of four bytes read and written at any address.
#pragma once

#include <cstdint>
#include <cstring>

namespace gfx {

// Through memcpy, which the compiler makes one load or store: as arrays, they went through the
// stack.
[[gnu::always_inline]] inline uint32_t word_at(const void* from) {
    uint32_t word;
    memcpy(&word, from, sizeof(word));
    return word;
}

[[gnu::always_inline]] inline void put_word(void* to, uint32_t word) {
    memcpy(to, &word, sizeof(word));
}

}  // namespace gfx
