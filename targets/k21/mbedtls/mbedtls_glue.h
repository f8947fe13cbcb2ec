/// Mbed TLS's memory, locks and randomness.
#pragma once

#include <cstddef>

/// Gives the library its locks. The network hook does so before it creates its record, which a user
/// of certificates or TLS therefore opens first. Plain digests need neither.
void mbedtls_glue_init();

/// The hardware generator, as the library's calls take one. Always 0.
int mbedtls_glue_random(void* unused, unsigned char* buffer, size_t size);
