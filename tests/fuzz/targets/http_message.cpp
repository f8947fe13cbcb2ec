// Header blocks and status lines as a server sends them to a script's fetch.
#include <cstring>
#include <string>

#include "lib/daxo/core/check.h"
#include "lib/http_message/http_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    HttpResponse response;
    http_response_init(&response);
    const char* headers = text;
    size_t headers_size = size;
    if (http_response_parse(&response, text, size)) {
        daxo_check(response.status <= 999);
        headers = response.headers.first_char;
        headers_size = response.headers.length;
        daxo_check(headers >= text && headers + headers_size == text + size);
    }
    HttpHeaders list;
    http_headers_parse(&list, headers, headers_size);
    for (size_t i = 0; i < http_headers_get_count(&list); ++i) {
        const HttpHeader* header = http_headers_get_by_index(&list, i);
        // What the parser keeps are whole texts: no key is empty, none is cut short by a NUL.
        daxo_check(!header->key.view().empty());
        daxo_check(strlen(header->key.c_str()) == header->key.view().size());
        daxo_check(strlen(header->value.c_str()) == header->value.view().size());
        daxo_check(http_headers_get(&list, header->key.c_str()) != nullptr);
    }
    std::string method(text, strnlen(text, std::min<size_t>(size, 16)));
    if (http_method_is_valid(method.c_str())) http_method_normalize(method.data());
    return 0;
}
