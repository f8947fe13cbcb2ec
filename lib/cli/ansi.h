/// Turns a terminal's bytes into keys.
#pragma once

#include <cstdint>

/// Any other value is the character of that code.
enum CliKey : uint8_t {
    CliKeyUnrecognized = 0,
    CliKeySOH = 1,
    CliKeyETX = 3,  ///< Ctrl+C
    CliKeyEOT = 4,  ///< Ctrl+D
    CliKeyBell = 7,
    CliKeyBackspace = 8,
    CliKeyTab = 9,
    CliKeyLF = 10,
    CliKeyFF = 12,  ///< Ctrl+L
    CliKeyCR = 13,
    CliKeyETB = 23,  ///< Ctrl+W
    CliKeyEsc = 27,
    CliKeyUS = 31,
    CliKeySpace = 32,
    CliKeyDEL = 127,

    CliKeySpecial = 128,
    CliKeyLeft,
    CliKeyRight,
    CliKeyUp,
    CliKeyDown,
    CliKeyHome,
    CliKeyEnd,
};

enum CliModKey : uint8_t {
    CliModKeyNo = 0,
    CliModKeyAlt = 2,
    CliModKeyCtrl = 4,
    CliModKeyMeta = 8,
};

struct CliKeyCombo {
    CliModKey modifiers;
    CliKey key;

    bool operator==(const CliKeyCombo&) const = default;
};

struct CliAnsiParserResult {
    bool is_done;
    CliKeyCombo result;
};

struct CliAnsiParser;

CliAnsiParser* cli_ansi_parser_alloc();
void cli_ansi_parser_free(CliAnsiParser* parser);

CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser* parser, char c);

/// For when no byte has followed: a lone ESC becomes the key, a longer beginning is dropped.
CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser* parser);
