// Mongoose on lwIP's sockets and Mbed TLS. What it asks of the firmware is in
// targets/k21/mongoose/.
#pragma once

#include <alloca.h>
#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MG_ENABLE_LWIP 1
#define MG_TLS MG_TLS_MBED
#define MG_ENABLE_POSIX_FS 0

#define MG_ENABLE_CUSTOM_CALLOC 1
#define MG_ENABLE_CUSTOM_LOG 1
#define MG_ENABLE_CUSTOM_MILLIS 1
#define MG_ENABLE_CUSTOM_RANDOM 1

#define MG_IO_SIZE 4096                   // Buffers grow in these steps.
#define MG_MAX_RECV_SIZE (256 * 1024)     // A peer that sends more unconsumed is dropped.
#define MG_DATA_SIZE (8 * sizeof(void*))  // A connection's room for its owner.
#define MG_PATH_MAX 256
#define MG_SOCK_LISTEN_BACKLOG_SIZE 64
