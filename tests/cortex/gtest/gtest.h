/// As much of GoogleTest as the portable cases use.
#pragma once

namespace testing {

struct Case {
    const char* name;
    void (*body)();
};

void fail(const char* file, int line, const char* what);

/// Adds `text` to what a death pattern is matched against.
void note(const char* text);

/// From here on the case passes by a reset, with the console matching `pattern`.
void expect_reset(const char* pattern);

}  // namespace testing

// The linker collects the cases, since the image runs no constructors.
#define TEST(suite, name)                                                              \
    void suite##_##name();                                                             \
    [[gnu::section("cases"), gnu::used]] constexpr testing::Case suite##_##name##_row{ \
        #suite "." #name, suite##_##name};                                             \
    void suite##_##name()

#define EXPECT_TRUE(condition) \
    ((condition) ? void() : testing::fail(__FILE__, __LINE__, #condition))
#define EXPECT_FALSE(condition) EXPECT_TRUE(!(condition))
#define EXPECT_EQ(a, b) EXPECT_TRUE((a) == (b))
#define EXPECT_GE(a, b) EXPECT_TRUE((a) >= (b))

/// Ends the case, as there is no process to fork. Of a pattern's syntax it knows `.*` and `\`.
#define EXPECT_DEATH(statement, pattern)                     \
    do {                                                     \
        testing::expect_reset(pattern);                      \
        statement;                                           \
        testing::fail(__FILE__, __LINE__, "it did not die"); \
    } while (false)
