// URLs that scripts hand to fetch, and those of the links and settings.
#include "lib/toolbox/url.h"

#include <string>

#include "lib/daxo/core/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Url* url = url_alloc();
    const bool parsed = url_parse(url, text.c_str());
    const StringSlice* href = url_get_part(url, UrlPartIdHref);
    for (int part = 0; part < UrlPartIdMax; ++part) {
        const StringSlice* slice = url_get_part(url, static_cast<UrlPartId>(part));
        daxo_check(parsed || slice->length == 0);
        // Every part lies within the whole.
        if (parsed && slice->length > 0) {
            daxo_check(slice->first_char >= href->first_char &&
                       slice->first_char + slice->length <= href->first_char + href->length);
        }
    }
    url_free(url);
    return 0;
}
