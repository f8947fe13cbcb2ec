#include "lib/toolbox/argparse.h"

#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

namespace {

constexpr char kSpaces[] = " \n\r\t";

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

}  // namespace

bool is_option_argument_required(const char* opts) {
    return opts[0] != '\0' && opts[1] == ':';
}

size_t parse_option_argument(const char* args, const char** out) {
    if (!is_quote(args[0])) {
        *out = args;
        return strcspn(args, kSpaces);
    }
    const char* closing = strchr(args + 1, args[0]);
    if (!closing) return 0;
    *out = args + 1;
    return static_cast<size_t>(closing - args);
}

size_t parse_positional_arg(const char* args, ParsedOption* out) {
    out->opt = 0;
    return parse_option_argument(args, &out->optarg);
}

size_t parse_option(const char* args, const char* opts, ParsedOption* out) {
    const char letter = args[0];
    if (!opts || letter == '\0' || letter == ':' || is_quote(letter)) return 0;
    const char* accepted = strchr(opts, letter);
    if (!accepted) return 0;

    *out = {letter, nullptr};
    if (!is_option_argument_required(accepted)) return 1;

    const size_t start = 1 + strspn(args + 1, kSpaces);
    if (args[start] == '-') return 0;
    const size_t length = parse_option_argument(args + start, &out->optarg);
    return length == 0 ? 0 : start + length;
}

bool parse_args(DaxoString* args, const char* opts, OptionCallback callback, void* context) {
    daxo_check(args && callback);
    const char* text = daxo_string_get_cstr(args);
    const size_t size = daxo_string_size(args);

    for (size_t i = 0; i < size; ++i) {
        i += strspn(text + i, kSpaces);
        if (i == size) break;

        ParsedOption option{};
        const size_t consumed = text[i] == '-' ? parse_option(text + ++i, opts, &option)
                                               : parse_positional_arg(text + i, &option);
        if (consumed == 0) return false;
        i += consumed;
        if (i < size) daxo_string_set_char(args, i, '\0');
        callback(option.opt, option.optarg, context);
    }
    return true;
}
