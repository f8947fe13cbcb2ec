/*
 * Drives a command shell as a user at a keyboard would: keys go into one end of a pipe, and what
 * the shell prints is collected from that same end. The calls that wait for an ending all come
 * down to the `type_until` that takes a predicate, which gathers output until the predicate holds
 * or the time is up.
 */
#include "tests/unit/harness/terminal.h"

namespace test {

Terminal::Terminal(CliRegistry* registry, const char* prompt, size_t capacity)
    : prompt_("\r\n" + std::string(prompt ? prompt : "") + ">: "), pipe_(pipe_alloc(capacity, 1)) {
    if (!registry) registry = daxo::Record<CliRegistry>(RECORD_CLI);
    shell_ = cli_shell_alloc([](void*) {}, nullptr, pipe_.bobs_side, registry, nullptr);
    cli_shell_set_prompt(shell_, prompt);
    cli_shell_free_pipe_on_exit(shell_);
    cli_shell_start(shell_);
    // Takes whatever comes before the first prompt, so that the first command's answer starts with
    // its own echo.
    until_prompt();
}

Terminal::~Terminal() {
    // Closing this end comes first: the join below waits for the shell, and nothing else here
    // tells it to end.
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

std::string Terminal::type_until(std::string_view keys,
                                 const std::function<bool(const std::string& answer)>& done,
                                 daxo::Milliseconds limit) {
    std::string output = type(keys, 0ms);
    // `output` grows from check to check, so `done` sees the whole answer each time.
    const bool came = wait_until([&] { return done(output += take_output()); }, limit);
    EXPECT_TRUE(came) << "not the answer awaited: " << testing::PrintToString(output);
    return output;
}

std::string Terminal::type_until(std::string_view keys, std::string_view ending,
                                 daxo::Milliseconds limit) {
    if (ending.empty()) ending = prompt_;
    return type_until(
        keys, [&](const std::string& answer) { return answer.ends_with(ending); }, limit);
}

std::string Terminal::run(const std::string& line, daxo::Milliseconds limit) {
    std::string output = type_until(line + "\r", prompt_, limit);
    if (!output.ends_with(prompt_)) return output;
    output.resize(output.size() - prompt_.size());
    // Cuts the echoed line: "help\r\nA" leaves "A".
    return output.substr(output.find("\r\n") + 2);
}

std::string Terminal::until_prompt(daxo::Milliseconds limit) {
    std::string output = type_until("", prompt_, limit);
    if (output.ends_with(prompt_)) output.resize(output.size() - prompt_.size());
    return output;
}

}  // namespace test
