// Mongoose, built whole, with its protocol handlers named: the fuzz targets hand them to
// connections that have no socket, as a listener or a connect would.
#include "mongoose.c"

mg_event_handler_t fuzz_mongoose_http_handler(void) {
    return http_cb;
}

mg_event_handler_t fuzz_mongoose_sntp_handler(void) {
    return sntp_cb;
}
