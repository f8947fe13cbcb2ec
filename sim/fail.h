#pragma once

namespace sim {

/// Ends the simulator, with a backtrace: the firmware did what the hardware would refuse. `who` is
/// the model's name.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(const char* who, const char* format, ...);

/// Ends the simulator over something that its user can put right, such as a port that is taken.
[[noreturn, gnu::format(printf, 1, 2)]] void refuse(const char* format, ...);

}  // namespace sim
