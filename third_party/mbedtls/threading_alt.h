/*
 * Each Mbed TLS mutex is just a pointer to a DaxoMutex.
 */
#pragma once

typedef struct {
    struct DaxoMutex* handle;
} mbedtls_threading_mutex_t;
