/// Byte arrays for encoded messages, and the reference-counted one in which a message travels to
/// every transport at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

/// A growable array on the firmware's heap. All zeros is an empty one.
struct ByteArray_t {
    size_t size;
    size_t alloc;
    uint8_t* ptr;
};

/// Appends `data`, growing the array; false, with the array as it was, when the heap has no room.
bool byte_array_append(ByteArray_t* array, std::span<const uint8_t> data);

/// Frees the bytes and leaves an empty array.
void byte_array_clear(ByteArray_t* array);

inline std::span<const uint8_t> byte_array_view(const ByteArray_t* array) {
    return {array->ptr, array->size};
}

/// One encoded message, shared. Its count is atomic, so any thread may retain or release it; the
/// last release frees it.
struct SharedByteArray_t {
    std::atomic<uint32_t> refs;
    ByteArray_t array;
};

/// A new one with a count of 1, taking over the bytes of `array`, which is left empty.
SharedByteArray_t* shared_byte_array_alloc(ByteArray_t* array);

/// Takes one more reference, and returns the same array.
const SharedByteArray_t* shared_byte_array_retain(const SharedByteArray_t* shared);

/// Drops one reference. Null does nothing.
void shared_byte_array_release(const SharedByteArray_t* shared);

inline std::span<const uint8_t> shared_byte_array_view(const SharedByteArray_t* shared) {
    return byte_array_view(&shared->array);
}
