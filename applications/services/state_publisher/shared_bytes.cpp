#include "applications/services/state_publisher/shared_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/daxo/daxo.h"

namespace {

/// Most messages are a heartbeat or a few small updates.
constexpr size_t kFirstAllocation = 64;

}  // namespace

bool byte_array_append(ByteArray_t* array, std::span<const uint8_t> data) {
    daxo_check(array);
    if (data.empty()) return true;
    if (data.size() > SIZE_MAX / 2 - array->size) return false;
    const size_t needed = array->size + data.size();
    if (needed > array->alloc) {
        const size_t alloc = std::max({needed, 2 * array->alloc, kFirstAllocation});
        if (!memmgr_can_allocate(alloc)) return false;
        auto* grown = static_cast<uint8_t*>(realloc(array->ptr, alloc));
        if (!grown) return false;
        array->ptr = grown;
        array->alloc = alloc;
    }
    memcpy(array->ptr + array->size, data.data(), data.size());
    array->size = needed;
    return true;
}

void byte_array_clear(ByteArray_t* array) {
    daxo_check(array);
    free(array->ptr);
    *array = {};
}

SharedByteArray_t* shared_byte_array_alloc(ByteArray_t* array) {
    daxo_check(array);
    auto* shared = new SharedByteArray_t{{1}, *array};
    *array = {};
    return shared;
}

const SharedByteArray_t* shared_byte_array_retain(const SharedByteArray_t* shared) {
    daxo_check(shared);
    const_cast<SharedByteArray_t*>(shared)->refs.fetch_add(1, std::memory_order_relaxed);
    return shared;
}

void shared_byte_array_release(const SharedByteArray_t* shared) {
    if (!shared) return;
    auto* owned = const_cast<SharedByteArray_t*>(shared);
    if (owned->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    byte_array_clear(&owned->array);
    delete owned;
}
