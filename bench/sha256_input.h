/// What the SHA-256 benches hash, on the host and on the chip alike.
#pragma once

#include <mbedtls/sha256.h>

#include <cstddef>
#include <cstdint>

namespace bench {

constexpr size_t kHashedBytes = 1 << 20;

/// Hashes a MiB, block by block of 4 KiB, as an update's check reads its file.
inline void hash_a_mib() {
    static uint8_t block[4096];
    for (size_t i = 0; i < sizeof(block); ++i) block[i] = uint8_t(i * 13 + 1);
    uint8_t digest[32];
    mbedtls_sha256_context context;
    mbedtls_sha256_init(&context);
    mbedtls_sha256_starts(&context, 0);
    for (size_t done = 0; done < kHashedBytes; done += sizeof(block)) {
        mbedtls_sha256_update(&context, block, sizeof(block));
    }
    mbedtls_sha256_finish(&context, digest);
    mbedtls_sha256_free(&context);
}

}  // namespace bench
