// Command lines as the shell's sessions receive them, split into options and arguments.
#include <cstring>
#include <string>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"
#include "lib/toolbox/argparse.h"

namespace {

struct Seen {
    const char* begin;
    const char* end;
};

void note(char, const char* optarg, void* context) {
    const auto* seen = static_cast<const Seen*>(context);
    // Every text handed on lies within the line.
    if (optarg) daxo_check(optarg >= seen->begin && optarg + strlen(optarg) <= seen->end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DaxoString* line = daxo_string_alloc_set_str(text.c_str());
    const char* begin = daxo_string_get_cstr(line);
    Seen seen{begin, begin + daxo_string_size(line)};
    parse_args(line, "ab:c:h", note, &seen);
    daxo_string_free(line);
    return 0;
}
