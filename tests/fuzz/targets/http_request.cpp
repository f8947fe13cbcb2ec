// Requests as the web server's connections take them apart: the head, its headers and query, and
// a chunked body.
#include <mongoose.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    mg_http_message message;
    const int head = mg_http_parse(text, size, &message);
    if (head <= 0) return 0;
    if (size_t(head) > size) __builtin_trap();
    char value[64];
    mg_http_get_var(&message.query, "app_id", value, sizeof value);
    mg_http_get_header(&message, "Content-Length");
    mg_http_get_header(&message, "Authorization");
    // A connection hands on a request only once all of its body has come.
    if (message.message.len > size) return 0;
    size_t offset = 0;
    while ((offset = mg_http_next_multipart(message.body, offset, nullptr)) > 0) {
    }
    return 0;
}
