#include <gmock/gmock.h>

#include "lib/cli/command.h"
#include "tests/unit/harness/terminal.h"

#define UP "\033[A"
#define DOWN "\033[B"
#define RIGHT "\033[C"
#define LEFT "\033[D"
#define HOME "\033[H"
#define END "\033[F"
#define CTRL_LEFT "\033[1;5D"
#define CTRL_RIGHT "\033[1;5C"
#define CTRL_C "\003"
#define CTRL_W "\027"
#define BACKSPACE "\177"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The shell's answer so far holds `text`: what a key's echo is awaited by.
auto shows(std::string text) {
    return [text = std::move(text)](const std::string& answer) {
        return answer.find(text) != std::string::npos;
    };
}

TEST(CliArgs, TakeAWordOrLeaveTheTextAlone) {
    const daxo::String word;
    int number = 0;
    const daxo::String args("12abc  010 \"two words\" plain \"open");
    EXPECT_TRUE(args_read_int_and_trim(args, &number) && number == 12);
    EXPECT_TRUE(args_read_int_and_trim(args, &number) && number == 8);
    EXPECT_TRUE(args_read_probably_quoted_string_and_trim(args, word));
    EXPECT_EQ(word.view(), "two words");
    EXPECT_FALSE(args_read_int_and_trim(args, &number));
    EXPECT_TRUE(args_read_probably_quoted_string_and_trim(args, word));
    EXPECT_EQ(word.view(), "plain");
    EXPECT_FALSE(args_read_probably_quoted_string_and_trim(args, word));
    EXPECT_EQ(args.view(), "\"open");
    EXPECT_FALSE(args_read_string_and_trim(daxo::String(" x"), word));
}

/// Has the commands "a1" to "a5" and "say", which note the line that ran them.
class CliShellTest : public testing::Test {
protected:
    CliShellTest() {
        for (const char* name : {"a1", "a2", "a3", "a4", "a5", "say"}) {
            cli_registry_add_command(registry, name, CliCommandFlagDefault,
                                     daxo::thunk<&CliShellTest::note>, this);
        }
    }

    void note(PipeSide*, DaxoString* args) {
        std::string line = daxo_thread_get_name(daxo_thread_get_current_id());
        ran.push_back(daxo_string_empty(args) ? line : line + " " + daxo_string_get_cstr(args));
    }

    /// Types `keys`, and returns once `count` commands have run in all.
    void run_by_keys(std::string_view keys, size_t count = 1) {
        terminal.type(keys, 0ms);
        EXPECT_TRUE(test::wait_until([&] { return ran.size() >= count; }))
            << testing::PrintToString(keys) << " ran " << testing::PrintToString(ran);
    }

    std::vector<std::string> ran;
    daxo::Owned<CliRegistry, cli_registry_free> registry{cli_registry_alloc()};
    test::Terminal terminal{registry};
};

TEST_F(CliShellTest, KeysEditAndCompleteTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"  say  two  \r\n", "say  two"},
        {"say info /ext" CTRL_W "\r", "say info /"},
        {"ay c" HOME CTRL_W BACKSPACE "s" END LEFT "b" RIGHT RIGHT "d\r", "say bcd"},
        {"say one two" CTRL_LEFT CTRL_LEFT BACKSPACE CTRL_RIGHT "_\r", "say on _two"},
        {"wrong" CTRL_C "say \033x\033[1x\200ok\r", "say ok"},
        {"s\t x\r", "say x"},
        {"a\t\r\r", "a1"},
        {"a\t" DOWN "\r\r", "a4"},
        {"a\t" DOWN DOWN "\r\r", "a2"},
        {"a\t" UP "\r\r", "a3"},
        {"a\t" RIGHT UP "\r\r", "a4"},
        {"a\t" LEFT "\r\r", "a5"},
        {"a\t" LEFT RIGHT "\t" RIGHT "\t x\r", "a2 x"},
    };
    for (const auto& [keys, line] : cases) {
        ran.clear();
        run_by_keys(keys);
        EXPECT_THAT(ran, ElementsAre(line)) << testing::PrintToString(keys);
    }
    terminal.type_until("say \t", shows(ANSI_RED "no completions"));
    terminal.type_until("\033", shows("\033[0J"));  // A lone ESC closes the list.
}

TEST_F(CliShellTest, HistoryKeepsNineCommandsOnceEachAndEditsACopy) {
    for (int i = 1; i <= 12; ++i) terminal.run("say " + std::to_string(i));
    terminal.run("say 11");
    ran.clear();
    run_by_keys(UP UP "x\r", 1);
    run_by_keys(UP UP UP UP DOWN "\r", 2);
    run_by_keys(UP UP UP UP UP UP UP UP UP UP UP UP "\r", 3);
    EXPECT_THAT(ran, ElementsAre("say 12x", "say 12", "say 5"));
}

TEST_F(CliShellTest, ArrowTypedAsTheKeyBeforeItsTimeOutFallsDueStaysAnArrow) {
    terminal.run("say one");
    ran.clear();
    // The sequence comes whole, in the tick or so in which the time-out that the "x" started ends.
    for (uint32_t after = 8; after <= 12; ++after) {
        terminal.type("x", 0ms);
        daxo_delay_tick(after);
        run_by_keys(UP "\r", ran.size() + 1);
    }
    EXPECT_THAT(ran, Each("say one"));
}

TEST_F(CliShellTest, LineStopsGrowingAt16384Characters) {
    // Only the key past the limit rings, and it is not echoed.
    const std::string answer =
        terminal.type_until("say " + std::string(16380, 'x') + "y", shows("\a"));
    EXPECT_TRUE(answer.ends_with("x\a"));
    EXPECT_EQ(std::ranges::count(answer, '\a'), 1);
    run_by_keys("\r");
    EXPECT_THAT(ran, ElementsAre(testing::SizeIs(16384)));
}

TEST_F(CliShellTest, HelpFollowsTheRegistry) {
    cli_registry_add_command(
        registry, "my_cmd", CliCommandFlagDefault, [](auto...) {}, nullptr);
    EXPECT_THAT(terminal.run("?"), HasSubstr("my_cmd"));
    cli_registry_delete_command(registry, " my cmd\r\n");
    EXPECT_THAT(terminal.run("help"), Not(HasSubstr("my_cmd")));
    EXPECT_EQ(terminal.run("my_cmd"),
              ANSI_RED "could not find command `my_cmd`, try `help`" ANSI_RESET);
}

TEST_F(CliShellTest, ExclusiveCommandRunsInOneShellAtATime) {
    const auto until_interrupted = [](PipeSide* pipe, DaxoString*, void* runs) {
        ++*static_cast<int*>(runs);
        while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) daxo_delay_ms(1);
    };
    int runs = 0;
    cli_registry_add_command(registry, "only", CliCommandFlagExclusive, until_interrupted, &runs);
    test::Terminal other(registry);
    other.type("only\r", 0ms);
    ASSERT_TRUE(test::wait_until([&] { return runs == 1; }));
    EXPECT_THAT(terminal.run("only"), HasSubstr("can only be run once"));
    other.type(CTRL_C, 0ms);
    other.until_prompt();
    const std::string echo = terminal.type("only\r", 0ms);
    ASSERT_TRUE(test::wait_until([&] { return runs == 2; }));
    EXPECT_EQ(echo + terminal.type("", 0ms), "only\r\n");
}

TEST_F(CliShellTest, NotificationKeepsTheLineAndNeverBlocksItsSender) {
    const daxo::String text("one\r\ntwo");
    terminal.type_until("sa", shows("sa"));
    cli_shell_notification_print(terminal.shell(), text);
    EXPECT_EQ(terminal.type_until("", shows("\033[6G")),
              "\033[1G\033[96m[notification]\033[0m one\033[0m\033[0K\r\n"
              "\033[96m[notification]\033[0m two\033[0m\033[0K\r\n"
              "\033[1G>: sa\033[0K\033[6G");
    EXPECT_EQ(terminal.type_until("\004", shows("^D")), "^D");
    cli_shell_join(terminal.shell());

    // A stopped shell would never print them, so not even a copy is kept.
    const DaxoThreadId self = daxo_thread_get_current_id();
    memmgr_heap_enable_thread_trace(self);
    for (int i = 0; i < 10; ++i) cli_shell_notification_print(terminal.shell(), text);
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), 0u);
    memmgr_heap_disable_thread_trace(self);
}

}  // namespace
