/// Takes words and numbers off a command's argument string.
///
/// A successful read removes the word and trims what is left; a failed one changes nothing.
#pragma once

#include "lib/daxo/core/string.h"

/// What trimming removes.
inline constexpr char kCliWhitespace[] = " \n\r\t";

/// The index of the first space, or the whole length.
size_t args_get_first_word_length(DaxoString* args);

/// False when `args` is empty or starts with a space.
bool args_read_string_and_trim(DaxoString* args, DaxoString* word);

/// The same, but a word in double quotes may hold spaces. False when the closing quote is missing.
bool args_read_probably_quoted_string_and_trim(DaxoString* args, DaxoString* word);

/// The number that the first word starts with, in the base that its prefix names ("0x", "0b", "0").
bool args_read_int_and_trim(DaxoString* args, int* value);
