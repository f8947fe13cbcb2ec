#pragma once

#include <chrono>

#include "lib/daxo/core/base.h"

using namespace std::chrono_literals;

namespace daxo {

/// A time in kernel ticks, as the helpers take it. Literals such as `150ms` and `5s` convert.
using Milliseconds = std::chrono::duration<uint32_t, std::milli>;

inline constexpr Milliseconds kForever{DaxoWaitForever};

}  // namespace daxo
