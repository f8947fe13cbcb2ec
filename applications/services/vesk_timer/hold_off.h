#pragma once

#include <array>
#include <utility>

#include "lib/daxo/daxo.h"

namespace vesk_timer {

/// Thins out bursts of changes to `Count` things: the first change of each is published at once,
/// and its last when all have been quiet for a moment.
template <size_t Count>
class HoldOff : daxo::Pinned {
public:
    HoldOff(DaxoEventLoop* loop, daxo::Callback<void(size_t)> publish)
        : publish_(publish), timer_(loop, daxo::bind<&HoldOff::on_quiet>(this)) {}

    void changed(size_t index = 0) {
        if (changes_[index]++ == 0) publish_(index);
        timer_.start(kQuietTime);
    }

private:
    static constexpr daxo::Milliseconds kQuietTime = 250ms;

    void on_quiet() {
        for (size_t index = 0; index < Count; ++index) {
            if (std::exchange(changes_[index], 0) > 1) publish_(index);
        }
    }

    daxo::Callback<void(size_t)> publish_;
    std::array<uint32_t, Count> changes_{};
    daxo::LoopTimer timer_;
};

}  // namespace vesk_timer
