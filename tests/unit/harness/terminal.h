#pragma once

#include "lib/cli/shell.h"
#include "tests/unit/harness/kernel.h"

namespace test {

/// A shell with nothing but a pipe between it and the case.
class Terminal {
public:
    /// With the commands of `registry`, or by default of the running system (`start_system`).
    explicit Terminal(CliRegistry* registry = nullptr, const char* prompt = nullptr);
    ~Terminal();

    /// Types `keys` and returns what the shell has answered within `wait`.
    std::string type(std::string_view keys, daxo::Milliseconds wait = 20ms);

    /// Waits until what the shell has answered since the last call ends with `ending`, and
    /// returns it.
    std::string read_until(std::string_view ending, daxo::Milliseconds limit = 10s);

    /// Runs a command line and returns what it printed, without the echo and the next prompt.
    std::string run(const std::string& line, daxo::Milliseconds limit = 60s);

    CliShell* shell() const { return shell_; }

private:
    std::string take_output();

    std::string prompt_;
    PipeSideBundle pipe_ = pipe_alloc(32 * 1024, 1);
    CliShell* shell_;
};

}  // namespace test
