/*
 * Recognises keys in a terminal's input one byte at a time, keeping its place in an escape
 * sequence between calls. A byte either completes a key or moves the parser one state on, with
 * `is_done` false. As ESC may be a key or the start of a sequence, it is held back until the next
 * byte or a timeout decides.
 */
#include "lib/cli/ansi.h"

#include <utility>

namespace {

// Each state stands for the input consumed so far, the longest being ESC [ 1 ; and a modifier
// digit.
enum CliAnsiParserState : uint8_t {
    CliAnsiParserStateInitial,
    CliAnsiParserStateEscape,
    CliAnsiParserStateEscapeBrace,
    CliAnsiParserStateEscapeBraceOne,
    CliAnsiParserStateEscapeBraceOneSemicolon,
    CliAnsiParserStateEscapeBraceOneSemicolonModifiers,
};

CliKey key_of_mnemonic(char c) {
    switch (c) {
    case 'A': return CliKeyUp;
    case 'B': return CliKeyDown;
    case 'C': return CliKeyRight;
    case 'D': return CliKeyLeft;
    case 'F': return CliKeyEnd;
    case 'H': return CliKeyHome;
    default: return CliKeyUnrecognized;
    }
}

CliAnsiParserResult done(CliKey key, CliModKey modifiers = CliModKeyNo) {
    return {true, {modifiers, key}};
}

}  // namespace

struct CliAnsiParser {
    CliAnsiParserResult go_on(CliAnsiParserState next) {
        state = next;
        return {};
    }

    CliAnsiParserState state = CliAnsiParserStateInitial;
    // Kept from the modifier digit until the final letter, the only place that reads it.
    CliModKey modifiers = CliModKeyNo;
};

CliAnsiParser* cli_ansi_parser_alloc() {
    return new CliAnsiParser;
}

void cli_ansi_parser_free(CliAnsiParser* parser) {
    delete parser;
}

CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser* parser, char c) {
    const auto key = static_cast<CliKey>(c);
    // Goes back to the start in advance, so that each `done` leaves the parser ready for a new
    // key; only `go_on` overrides this.
    switch (std::exchange(parser->state, CliAnsiParserStateInitial)) {
    case CliAnsiParserStateInitial:
        return key == CliKeyEsc ? parser->go_on(CliAnsiParserStateEscape) : done(key);
    case CliAnsiParserStateEscape:
        if (c == '[') return parser->go_on(CliAnsiParserStateEscapeBrace);
        // ESC followed by x is Alt and x; two ESC bytes together give one plain Esc.
        return done(key, key == CliKeyEsc ? CliModKeyNo : CliModKeyAlt);
    case CliAnsiParserStateEscapeBrace:
        if (c == '1') return parser->go_on(CliAnsiParserStateEscapeBraceOne);
        return done(key_of_mnemonic(c));
    case CliAnsiParserStateEscapeBraceOne:
        if (c == ';') return parser->go_on(CliAnsiParserStateEscapeBraceOneSemicolon);
        return done(CliKeyUnrecognized);
    case CliAnsiParserStateEscapeBraceOneSemicolon:
        parser->modifiers = static_cast<CliModKey>((c - '0') & ~1);
        return parser->go_on(CliAnsiParserStateEscapeBraceOneSemicolonModifiers);
    case CliAnsiParserStateEscapeBraceOneSemicolonModifiers: break;
    }
    return done(key_of_mnemonic(c), parser->modifiers);
}

CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser* parser) {
    // With nothing pending this reports no key, so repeated timeouts do no harm.
    const auto state = std::exchange(parser->state, CliAnsiParserStateInitial);
    return state == CliAnsiParserStateEscape ? done(CliKeyEsc) : CliAnsiParserResult{};
}
