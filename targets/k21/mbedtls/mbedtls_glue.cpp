/*
 * Supplies Mbed TLS with mutexes, random bytes and zeroed memory. The mutex functions reach the
 * library through mbedtls_glue_init, which must run before the library first uses a lock; the PSA
 * random hook shares the generator with mbedtls_glue_random.
 */
#include "targets/k21/mbedtls/mbedtls_glue.h"

#include <mbedtls/debug.h>
#include <mbedtls/threading.h>
#include <psa/crypto.h>

#include <cstdlib>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

/// Big-number arithmetic allocates such blocks by the thousand; no peer chooses their size.
constexpr size_t kSmallBlockSize = 1024;

void create_mutex(mbedtls_threading_mutex_t* mutex) {
    mutex->handle = daxo_mutex_alloc(DaxoMutexTypeNormal);
}

void free_mutex(mbedtls_threading_mutex_t* mutex) {
    // Clearing the handle makes a second free harmless.
    if (mutex->handle) daxo_mutex_free(std::exchange(mutex->handle, nullptr));
}

int result_of(DaxoStatus status) {
    return status == DaxoStatusOk ? 0 : MBEDTLS_ERR_THREADING_MUTEX_ERROR;
}

int lock_mutex(mbedtls_threading_mutex_t* mutex) {
    return result_of(daxo_mutex_acquire(mutex->handle, DaxoWaitForever));
}

int unlock_mutex(mbedtls_threading_mutex_t* mutex) {
    return result_of(daxo_mutex_release(mutex->handle));
}

}  // namespace

void mbedtls_glue_init() {
    mbedtls_threading_set_alt(create_mutex, free_mutex, lock_mutex, unlock_mutex);
}

int mbedtls_glue_random(void*, unsigned char* buffer, size_t size) {
    if (size > 0) daxo_hal_random_fill_buf(buffer, size);
    return 0;
}

void* mbedtls_glue_calloc(size_t count, size_t size) {
    size_t total;
    // With a 32-bit size_t, 65536 items of 65536 bytes would wrap to 0; the overflow check refuses
    // such a product instead of returning too small a block.
    if (__builtin_mul_overflow(count, size, &total) || total == 0) return nullptr;
    // Up to 1024 bytes go straight to calloc; from 1025 on the heap is asked first, and a refusal
    // reaches the library as an ordinary null.
    return total <= kSmallBlockSize || memmgr_can_allocate(total) ? calloc(1, total) : nullptr;
}

psa_status_t mbedtls_psa_external_get_random(mbedtls_psa_external_random_context_t*,
                                             uint8_t* output, size_t output_size,
                                             size_t* output_length) {
    mbedtls_glue_random(nullptr, output, output_size);
    *output_length = output_size;
    return PSA_SUCCESS;
}

// The library is built without debug output.
void mbedtls_debug_set_threshold(int) {}
