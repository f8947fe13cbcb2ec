/*
 * Takes arguments off the front of a command line. On success the string is shortened to start at
 * the next argument, so that calls can be chained; on failure it stays as it was.
 */
#include "lib/cli/args.h"

#include <algorithm>

#include "lib/toolbox/strint.h"

namespace {

void drop_and_trim(DaxoString* args, size_t length) {
    daxo_string_right(args, length);
    daxo_string_trim(args, kCliWhitespace);
}

}  // namespace

size_t args_get_first_word_length(DaxoString* args) {
    // Without a space the search yields SIZE_MAX, and the whole string is the word. A leading
    // space gives length 0, which the readers refuse.
    return std::min(daxo_string_search_char(args, ' '), daxo_string_size(args));
}

bool args_read_string_and_trim(DaxoString* args, DaxoString* word) {
    const size_t length = args_get_first_word_length(args);
    if (length == 0) return false;
    daxo_string_set_n(word, args, 0, length);
    drop_and_trim(args, length);
    return true;
}

bool args_read_probably_quoted_string_and_trim(DaxoString* args, DaxoString* word) {
    if (daxo_string_size(args) < 2 || daxo_string_get_char(args, 0) != '"') {
        return args_read_string_and_trim(args, word);
    }
    const size_t closing = daxo_string_search_char(args, '"', 1);
    if (closing == SIZE_MAX) return false;
    // In "a b" c the closing quote is at 4: the word is the 3 characters from 1, and 5 are
    // dropped.
    daxo_string_set_n(word, args, 1, closing - 1);
    drop_and_trim(args, closing + 1);
    return true;
}

bool args_read_int_and_trim(DaxoString* args, int* value) {
    const size_t length = args_get_first_word_length(args);
    if (length == 0) return false;
    // A local, so that `value` keeps its content when parsing fails.
    int32_t number = 0;
    if (strint_to_int32(daxo_string_get_cstr(args), nullptr, &number, 0) != StrintParseNoError) {
        return false;
    }
    *value = number;
    drop_and_trim(args, length);
    return true;
}
