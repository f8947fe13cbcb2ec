#pragma once

#include <functional>
#include <string>

#include "lib/cli/shell.h"
#include "tests/unit/harness/kernel.h"

namespace test {

/// A shell with nothing but a pipe between it and the case.
class Terminal {
public:
    /// With the commands of `registry`, or by default of the running system (`start_system`). A
    /// pipe of little `capacity` holds a command back once the case stops taking what it prints.
    explicit Terminal(CliRegistry* registry = nullptr, const char* prompt = nullptr,
                      size_t capacity = 32 * 1024);
    ~Terminal();

    /// Types `keys` and returns what the shell has answered within `wait`.
    std::string type(std::string_view keys, daxo::Milliseconds wait = 20ms);

    /// Types `keys` and returns what the shell has answered once `done` holds for it. Fails the
    /// case, with what did come, if it does not within `limit`.
    std::string type_until(std::string_view keys,
                           const std::function<bool(const std::string& answer)>& done,
                           daxo::Milliseconds limit = 10s);

    /// The same, until the answer ends with `ending`, by default the prompt.
    std::string type_until(std::string_view keys, std::string_view ending = {},
                           daxo::Milliseconds limit = 10s);

    /// Runs a command line and returns what it printed, without the echo and the next prompt.
    std::string run(const std::string& line, daxo::Milliseconds limit = 60s);

    /// Returns what the shell prints until its next prompt, without the prompt: the end of a
    /// command that `type` began.
    std::string until_prompt(daxo::Milliseconds limit = 60s);

    CliShell* shell() const { return shell_; }

private:
    std::string take_output();

    std::string prompt_;
    PipeSideBundle pipe_;
    CliShell* shell_;
};

}  // namespace test
