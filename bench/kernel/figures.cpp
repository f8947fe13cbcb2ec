/*
 * Prints figures as tab-separated lines, and wraps work in callgrind's counting and the simulated
 * device's cycle count.
 */
#include "bench/kernel/figures.h"

#include <valgrind/callgrind.h>

#include "ports/host/machine.h"

namespace bench {

// Seventeen digits carry a double without loss. Without a budget the relation is empty and the
// limit 0.
void report(const std::string& name, double value, const char* unit, std::optional<Budget> budget) {
    printf("figure\t%s\t%.17g\t%s\t%s\t%.17g\n", name.c_str(), value, unit,
           budget ? budget->relation : "", budget ? budget->limit : 0);
}

void count_instructions(const std::string& name, double at_most,
                        const std::function<void()>& work) {
    // The name and budget travel in the dump's label, as the instruction count itself is not
    // printed here.
    const std::string label = name + "\t" + std::to_string(at_most);
    const uint64_t charged = machine_work_cycles();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    work();
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
    report_charge(name, machine_work_cycles() - charged);
}

void report_charge(const std::string& name, uint64_t cycles) {
    report(kChargePrefix + name, double(cycles), "cycles on the simulated device");
}

}  // namespace bench
