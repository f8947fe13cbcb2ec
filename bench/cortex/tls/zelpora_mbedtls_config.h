// The firmware's configuration, and a server for the client to shake hands with. Found first by
// the bench image's sources and its own Mbed TLS, so that both see the same structures.
#pragma once

#include_next "zelpora_mbedtls_config.h"

#define MBEDTLS_SSL_SRV_C
