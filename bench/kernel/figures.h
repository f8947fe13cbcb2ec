/// Figures measured inside the kernel. A bench is a GoogleTest case (tests/unit/harness/kernel.h)
/// that reports; bench/run.py collects the reports.
#pragma once

#include <optional>

#include "tests/unit/harness/kernel.h"

namespace bench {

struct Budget {
    const char* relation;
    double limit;
};

constexpr Budget at_most(double limit) {
    return {"<=", limit};
}

constexpr Budget at_least(double limit) {
    return {">=", limit};
}

void report(const std::string& name, double value, const char* unit,
            std::optional<Budget> budget = {});

/// Reports the instructions that the host executes during `work`, whichever thread runs them, and
/// the cycles that the simulated device charged for it. Only for suites whose name begins with
/// "Counted": those run under callgrind.
void count_instructions(const std::string& name, double at_most, const std::function<void()>& work);

/// Reports what the simulated device charged for the work of a figure of the chip's benches, under
/// the chip's name for it: bench/run.py sets the two side by side.
inline constexpr char kChargePrefix[] = "charged on the simulated device: ";
void report_charge(const std::string& name, uint64_t cycles);

}  // namespace bench
