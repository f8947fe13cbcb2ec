#pragma once

#include <cstddef>

struct DaxoString;

struct ParsedOption {
    char opt;            ///< The option's letter, or 0 for a positional argument.
    const char* optarg;  ///< Null when the option takes no argument.
};

using OptionCallback = void (*)(char opt, const char* optarg, void* context);

/// Splits a command line and calls back for each option and positional argument, in order.
///
/// `opts` lists the accepted letters; one followed by ':' takes an argument, which may not start
/// with '-'. An argument is a word, or any text in single or double quotes. Options do not
/// combine: "-ab" is the option a. `args` is cut into pieces in place, and the texts given to the
/// callback point into it. Returns false at the first thing that it cannot parse.
bool parse_args(DaxoString* args, const char* opts, OptionCallback callback, void* context);

// The steps of `parse_args`. Each returns the number of characters up to the place of the token's
// terminator, which it does not write, or 0 when there is no such token.

/// `args` starts at the letter after the '-'.
size_t parse_option(const char* args, const char* opts, ParsedOption* out);
size_t parse_positional_arg(const char* args, ParsedOption* out);
size_t parse_option_argument(const char* args, const char** out);

/// Whether the letter at `opts` takes an argument.
bool is_option_argument_required(const char* opts);
