#include <optional>

#include "lib/toolbox/argparse.h"
#include "lib/toolbox/get_line.h"
#include "lib/toolbox/hex.h"
#include "lib/toolbox/property.h"
#include "lib/toolbox/semver.h"
#include "lib/toolbox/strint.h"
#include "lib/toolbox/value_index.h"
#include "tests/unit/harness/kernel.h"

namespace {

/// Each callback as "[letter:argument]", and "!" for a failure.
std::string parsed_args(const char* opts, const char* line) {
    std::string calls;
    const auto note = [](char opt, const char* optarg, void* context) {
        *static_cast<std::string*>(context) +=
            "[" + std::string(opt != 0, opt) + (optarg ? ":" + std::string(optarg) : "") + "]";
    };
    return parse_args(daxo::String{line}, opts, note, &calls) ? calls : calls + "!";
}

TEST(ToolboxArgs, SplitsOptionsAndQuotedArguments) {
    EXPECT_EQ(parsed_args("v", "  -v  file 'a b'"), "[v][:file][:a b]");
    EXPECT_EQ(parsed_args("o:v", "-o \"x y\" -oz \"\"\t"), "[o:x y][o:z][:]");
    EXPECT_EQ(parsed_args("ab", "-ab"), "[a]");
    EXPECT_EQ(parsed_args("", "-v file"), "!");
    for (const char* line : {"-o -x", "-o", "-", "-:", "'open"}) {
        EXPECT_EQ(parsed_args("o:", line), "!") << line;
    }
}

struct Terminal {
    GetLineError read_line(std::string keys) {
        input = std::move(keys);
        echo.clear();
        daxo_thread_set_stdin_callback(
            [](char* buffer, size_t, uint32_t, void* context) {
                std::string& input = static_cast<Terminal*>(context)->input;
                const size_t count = input.copy(buffer, 1);
                input.erase(0, count);
                return count;
            },
            this);
        daxo_thread_set_stdout_callback(
            [](const char* data, size_t size, void* context) {
                static_cast<Terminal*>(context)->echo.append(data, size);
            },
            this);
        const GetLineResult result = get_line(8);
        line = result.line ? std::optional{std::string{daxo::String{result.line}.view()}}
                           : std::nullopt;
        return result.error;
    }

    std::string input, echo;
    std::optional<std::string> line;
};

TEST(ToolboxGetLine, EditsEchoesAndLimitsALine) {
    Terminal terminal;
    EXPECT_EQ(terminal.read_line("\b\nabc\b\xC3"
                                 "d\rrest"),
              GetLineErrorNone);
    EXPECT_EQ(terminal.line, "abd");
    EXPECT_EQ(terminal.echo, "abc\b \bd\r");
    // The LF or NUL after a CR ends the line before; it neither starts nor shows in the next.
    for (const char* keys : {"\ncd\r", "\0cd\r"}) {
        EXPECT_EQ(terminal.read_line(std::string(keys, 4)), GetLineErrorNone);
        EXPECT_EQ(terminal.line, "cd");
        EXPECT_EQ(terminal.echo, "cd\r");
    }
    EXPECT_EQ(terminal.read_line("0123456789\x7F\x7F\x7F\r"), GetLineErrorNone);
    EXPECT_EQ(terminal.line, "0123456");

    for (const auto& [keys, error] : {std::pair{"01234567\r", GetLineErrorTooLong},
                                      {"012345678\x03", GetLineErrorTooLong},
                                      {"ab\x03", GetLineErrorInterrupt},
                                      {"ab\x04", GetLineErrorEOF},
                                      {"ab\xFF\r", GetLineErrorEOF},
                                      {"ab", GetLineErrorEOF}}) {
        EXPECT_EQ(terminal.read_line(keys), error) << keys;
        EXPECT_FALSE(terminal.line);
    }
}

TEST(ToolboxHex, ConvertsBothWays) {
    uint8_t bytes[2];
    EXPECT_TRUE(hex_chars_to_uint8("0aFf7", bytes));
    const daxo::String text{"old"};
    hex_bytes_to_string(bytes, sizeof(bytes), text);
    EXPECT_EQ(text.view(), "0aff");
    EXPECT_FALSE(hex_chars_to_uint8("0g", bytes));
    EXPECT_FALSE(hex_chars_to_uint8("", bytes));

    // A lone digit has no pair: nothing is written, and that is no failure.
    bytes[0] = 0x5A;
    EXPECT_TRUE(hex_chars_to_uint8("7", bytes));
    EXPECT_EQ(bytes[0], 0x5A);
}

TEST(ToolboxProperty, JoinsTheKeyAndFormatsTheValue) {
    std::string lines;
    const daxo::String key, value;
    const auto note = [](const char* key, const char* value, bool last, void* context) {
        *static_cast<std::string*>(context) +=
            key + ("=" + std::string(value)) + (last ? "." : ",");
    };
    PropertyValueContext context{key, value, note, '_', false, &lines};
    property_value_out(&context, "%d%s", 2, "battery", "level", 80, "%");
    context.last = true;
    property_value_out(&context, nullptr, 1, "name", "100%d");
    EXPECT_EQ(lines, "battery_level=80%,name=100%d.");
}

TEST(ToolboxSemver, ParsesAndOrders) {
    SemVer version;
    for (const char* text : {"", "4294967296.1.1", "1.2", "1.2.3.4", "1..3", "a.b.c", "+1.2.3",
                             "00000000001.0.0", "1.2.3-rc1", "1.2."}) {
        EXPECT_FALSE(semver_parse(&version, text)) << text;
    }
    ASSERT_TRUE(semver_parse_with_length(&version, "4294967295.01.23", 15));
    const daxo::String text;
    semver_to_string(&version, text);
    EXPECT_EQ(text.view(), "4294967295.1.2");

    const SemVer newer{1, 10, 0}, older{1, 9, 9};
    EXPECT_EQ(semver_compare(&newer, &older), SemVerOrderingNewer);
    EXPECT_EQ(semver_compare(&older, &newer), SemVerOrderingOlder);
    EXPECT_EQ(semver_compare(&older, &older), SemVerOrderingEqual);
}

/// The value and, after '|', the rest of the text; or the error.
template <typename Integer>
std::string converted(StrintParseError (*convert)(const char*, char**, Integer*, uint8_t),
                      const char* text, uint8_t base = 0) {
    Integer value = 77;
    char* end = nullptr;
    const StrintParseError error = convert(text, &end, &value, base);
    if (error == StrintParseNoError) return std::to_string(value) + "|" + end;
    EXPECT_TRUE(value == 77 && !end) << text;
    return std::array{"", "sign", "absent", "overflow"}[error];
}

TEST(ToolboxStrint, FollowsPrefixesAndLimits) {
    for (const auto& [text, result] : {std::pair{"  -0x1F", "-31|"},
                                       {"0", "0|"},
                                       {"017", "15|"},
                                       {"08", "0|8"},
                                       {"+12abc", "12|abc"},
                                       {"-2147483648", "-2147483648|"},
                                       {"2147483648", "overflow"},
                                       {"+-5", "sign"},
                                       {"", "absent"},
                                       {"0x", "absent"}}) {
        EXPECT_EQ(converted(strint_to_int32, text), result) << text;
    }
    EXPECT_EQ(converted(strint_to_uint32, "-1"), "sign");
    EXPECT_EQ(converted(strint_to_uint32, "4294967295"), "4294967295|");
    EXPECT_EQ(converted(strint_to_uint32, "4294967296"), "overflow");
    EXPECT_EQ(converted(strint_to_uint32, "0b101"), "5|");
    EXPECT_EQ(converted(strint_to_uint32, "0b101", 16), "257|");
    EXPECT_EQ(converted(strint_to_int64, "-9223372036854775808"), "-9223372036854775808|");
    EXPECT_EQ(converted(strint_to_int64, "18446744073709551617"), "overflow");
}

TEST(ToolboxValueIndex, SkipsNullEntries) {
    const char* const names[] = {nullptr, "on", "off"};
    const char* const digits[] = {"?", "1", "0"};
    EXPECT_EQ(value_index_string("On", names, 3), 3u);
    EXPECT_STREQ(value_index_map_string(names, digits, 3, "off"), "0");
    EXPECT_EQ(value_index_map_string(names, digits, 3, ""), nullptr);
}

}  // namespace
