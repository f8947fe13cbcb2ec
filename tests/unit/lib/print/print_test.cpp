/*
 * Checks the program's own printf family and its buffered standard output. Formatting is compared
 * with the host's snprintf, called with the same format and arguments, so no expected texts are
 * kept here. The output test runs in a thread of its own and records each chunk handed to the
 * callback, which shows when text is held back and when it is passed on.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

#include "tests/unit/harness/kernel.h"

extern "C" {
// Declared under their wrapped names and called directly, so that plain snprintf in this file
// stays the host's.
int __wrap_printf(const char* format, ...);
int __wrap_snprintf(char* buffer, size_t size, const char* format, ...);
int __wrap_puts(const char* text);
int __wrap_fflush(FILE* stream);
int __wrap_getchar();
}

namespace {

using testing::ElementsAre;

template <typename... Args>
void expect_as_host(const char* format, Args... args) {
    char ours[1500];
    char hosts[1500];
    const int length = __wrap_snprintf(ours, sizeof(ours), format, args...);
    // The returned length is compared too, since callers use it to size a buffer.
    EXPECT_EQ(length, snprintf(hosts, sizeof(hosts), format, args...)) << format;
    EXPECT_STREQ(ours, hosts) << format;
}

TEST(Print, IntegersAndTextsAgreeWithTheHost) {
    for (const char* format :
         {"%d", "%5d|", "%-5d|", "%05d", "%+d", "% d", "%.0d", "%08.3d", "%-08d|", "%u", "%x",
          "%#X", "%#010x", "%o", "%#o", "%hhd", "%hu", "%%%c|"}) {
        for (int value : {0, 7, -42, 70000, INT32_MIN}) expect_as_host(format, value);
    }
    for (const char* format : {"%lld", "%llu", "%llo", "%016lx", "%zu", "%jd", "%td"}) {
        for (int64_t value : {int64_t{1} << 32, INT64_MIN, int64_t{-1}})
            expect_as_host(format, value);
    }
    const char unterminated[] = {'a', 'b', 'c'};
    // The array has no terminating zero, so the precision of 3 must stop the reading. A negative
    // width aligns to the left, and a negative precision counts as none, so "all" is printed
    // whole.
    expect_as_host("%.*s|%*s|%*s|%.*s", 3, unterminated, 4, "r", -4, "l", -1, "all");
    expect_as_host("%p %s %3c", unterminated, static_cast<char*>(nullptr), 'x');
}

TEST(Print, FloatsAgreeWithTheHostToTheLastDigit) {
    std::vector<double> values = {
        0,      -0.0, 0.5,  1.5,  2.5,      0.125, 0.375,   9.995,   99.5,         0.05, 0.009,
        0.0001, 1e-5, 1e15, 1e22, 999999.5, 1e100, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, NAN,  -INFINITY};
    // Not seeded, so the values are the same in each run and a failure can be repeated.
    std::mt19937_64 random;
    for (int i = 0; i < 300; ++i) {
        // Random bits reach exponents of all sizes; the line after it adds ordinary numbers from
        // -1000 to just below 1000 with three decimals.
        values.push_back(std::bit_cast<double>(random()));
        values.push_back(double(random() % 2'000'000) / 1000 - 1000);
    }
    for (const char* format : {"%f", "%.0f", "%.2f", "%+010.1f", "%-9.3f|", "%#.0f", "%.60f", "%e",
                               "%.0E", "%g", "%.1g", "%#.12G", "%1.15g", "%1.17g"}) {
        for (double value : values) expect_as_host(format, value);
    }
}

TEST(Print, TruncatesButCountsTheWholeText) {
    char buffer[] = "......";
    EXPECT_EQ(__wrap_snprintf(buffer, 4, "%s%d", "ab", 1234), 6);
    // The length is given so that the comparison goes past the zero: three characters and the
    // terminator fill the 4 bytes, and the dots behind them must be untouched.
    EXPECT_EQ(std::string(buffer, 6), std::string("ab1\0..", 6));
    EXPECT_EQ(__wrap_snprintf(nullptr, 0, "%d", 1234), 4);
}

TEST(Stdio, PassesOutputOnByTheLineAndAtTheThreadsEnd) {
    std::vector<std::string> chunks;
    test::Thread([&] {
        __wrap_printf("to the %s", "log");
        daxo_thread_set_stdout_callback(
            [](const char* data, size_t size, void* out) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(data, size);
            },
            &chunks);
        // Passes on "a" and the line end, and keeps "b". The direct write that follows must send
        // "b" first, or the output would change its order.
        __wrap_printf("a\nb");
        daxo_thread_stdout_write("c\nd\n", 4);
        daxo_thread_stdout_write("e\nf", 3);
        __wrap_fflush(stdout);
        EXPECT_EQ(__wrap_puts("g"), 2);
        // Has no line end and no flush after it, so it arrives only because the thread's end
        // empties the buffer.
        __wrap_printf("end");
        EXPECT_EQ(__wrap_getchar(), EOF);
    });
    EXPECT_THAT(chunks, ElementsAre("a", "\n", "b", "c\nd\n", "e\n", "f", "g", "\n", "end"));
    // Text printed before the callback was set went to the console, and nothing printed later
    // followed it there.
    EXPECT_THAT(test::console(), testing::EndsWith("to the log"));
}

}  // namespace
