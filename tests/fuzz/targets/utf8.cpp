// Texts from peers that reach the displays and the JSON printers.
#include "lib/toolbox/utf8.h"

#include <string_view>
#include <vector>

#include "lib/daxo/core/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    const bool valid = utf8_is_valid(text);
    for (size_t room : {size_t{1}, size / 2 + 1, size + 1}) {
        std::vector<char> out(room + 1, '\x7f');
        const size_t copied = utf8_copy_valid(text, out.data(), room);
        daxo_check(copied < room && out[room] == '\x7f');
        // What is kept is valid, and a valid text that fits is kept whole.
        daxo_check(utf8_is_valid({out.data(), copied}));
        if (valid && size < room) daxo_check(copied == size);
    }
    return 0;
}
