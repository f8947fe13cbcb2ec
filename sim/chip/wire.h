/// How models tell each other things.
#pragma once

#include <functional>
#include <vector>

namespace sim {

/// Calls its listeners in the order in which they came. A listener stays for good.
template <typename... Args>
class Signal {
public:
    void listen(std::function<void(Args...)> listener) {
        listeners_.push_back(std::move(listener));
    }

    void operator()(Args... args) const {
        for (const auto& listener : listeners_) listener(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

/// A logic level whose changes can be watched.
class Wire {
public:
    explicit Wire(bool level = false) : level_(level) {}

    bool level() const { return level_; }

    void set(bool level) {
        if (level == level_) return;
        level_ = level;
        changed(level);
    }

    Signal<bool> changed;

private:
    bool level_;
};

}  // namespace sim
