#pragma once

#include "lib/daxo/daxo.h"

namespace intercom {

/// One budget of time that several waits share.
class Deadline {
public:
    explicit Deadline(daxo::Milliseconds budget) : budget_(budget) {}

    /// Zero once the budget is spent; a budget of `daxo::kForever` never shrinks.
    daxo::Milliseconds left() const {
        if (budget_ == daxo::kForever) return budget_;
        const daxo::Milliseconds elapsed{daxo_get_tick() - start_};
        return elapsed < budget_ ? budget_ - elapsed : daxo::Milliseconds{0};
    }

    bool passed() const { return left() == 0ms; }

private:
    daxo::Milliseconds budget_;
    uint32_t start_ = daxo_get_tick();
};

}  // namespace intercom
