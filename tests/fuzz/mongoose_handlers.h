// Mongoose's protocol handlers, for connections that have no socket.
#pragma once

#include <mongoose.h>

extern "C" mg_event_handler_t fuzz_mongoose_http_handler(void);
extern "C" mg_event_handler_t fuzz_mongoose_sntp_handler(void);
