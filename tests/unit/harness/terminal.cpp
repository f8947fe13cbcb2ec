#include "tests/unit/harness/terminal.h"

namespace test {

Terminal::Terminal(CliRegistry* registry, const char* prompt)
    : prompt_("\r\n" + std::string(prompt ? prompt : "") + ">: ") {
    if (!registry) registry = daxo::Record<CliRegistry>(RECORD_CLI);
    shell_ = cli_shell_alloc([](void*) {}, nullptr, pipe_.bobs_side, registry, nullptr);
    cli_shell_set_prompt(shell_, prompt);
    cli_shell_free_pipe_on_exit(shell_);
    cli_shell_start(shell_);
    type("");
}

Terminal::~Terminal() {
    pipe_free(pipe_.alices_side);
    cli_shell_join(shell_);
    cli_shell_free(shell_);
}

std::string Terminal::take_output() {
    std::string output(pipe_bytes_available(pipe_.alices_side), '\0');
    pipe_receive(pipe_.alices_side, output.data(), output.size());
    return output;
}

std::string Terminal::type(std::string_view keys, daxo::Milliseconds wait) {
    pipe_send(pipe_.alices_side, keys.data(), keys.size());
    daxo_delay_ms(wait.count());
    return take_output();
}

std::string Terminal::read_until(std::string_view ending, daxo::Milliseconds limit) {
    std::string output = take_output();
    const bool ended =
        wait_until([&] { return (output += take_output()).ends_with(ending); }, limit);
    EXPECT_TRUE(ended) << "no \"" << ending << "\" after: " << output;
    return output;
}

std::string Terminal::run(const std::string& line, daxo::Milliseconds limit) {
    std::string output = type(line + "\r", 0ms);
    const bool ended =
        wait_until([&] { return (output += take_output()).ends_with(prompt_); }, limit);
    EXPECT_TRUE(ended) << "no prompt after: " << output;
    if (!ended) return output;
    output.resize(output.size() - prompt_.size());
    return output.substr(output.find("\r\n") + 2);
}

}  // namespace test
