/// How models tell each other things.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sim {

namespace detail {

/// What a `Listening` reaches of its listener: never the signal, which may be gone first.
struct ListenerSlot {
    virtual ~ListenerSlot() = default;
    /// Drops the listener's function, and with it whatever the function holds.
    virtual void let_go() = 0;

    bool ended = false;
    unsigned calls = 0;  // Of the function now under way: it is let go only once they return.
};

}  // namespace detail

/// Ends a listener of a `Signal` when it goes, or at `end`. The listener is not called from then
/// on; one ended from inside its own call finishes that call. Safe after the signal has gone.
class [[nodiscard]] Listening {
public:
    Listening() = default;
    Listening(Listening&&) noexcept = default;
    Listening& operator=(Listening&& other) noexcept {
        if (this != &other) {
            end();
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    ~Listening() { end(); }

    void end() {
        const std::shared_ptr<detail::ListenerSlot> slot = std::exchange(slot_, {}).lock();
        if (!slot) return;
        slot->ended = true;
        if (slot->calls == 0) slot->let_go();
    }

private:
    template <typename...>
    friend class Signal;

    explicit Listening(std::weak_ptr<detail::ListenerSlot> slot) : slot_(std::move(slot)) {}

    std::weak_ptr<detail::ListenerSlot> slot_;
};

/// Calls its listeners in the order in which they came. A listener added during a call is called
/// from the next one on. Models listen for good; whatever lives shorter than the signal, such as a
/// test's fixture, listens through `listen_scoped`.
template <typename... Args>
class Signal {
public:
    void listen(std::function<void(Args...)> listener) { add(std::move(listener)); }

    /// Listens until the returned handle goes.
    Listening listen_scoped(std::function<void(Args...)> listener) {
        return Listening(add(std::move(listener)));
    }

    void operator()(Args... args) const {
        ++firing_;
        // By index: a listener may add another, which moves the slots' pointers but no slot.
        for (size_t i = 0, count = slots_.size(); i < count; ++i) {
            Slot& slot = *slots_[i];
            if (slot.ended) continue;
            ++slot.calls;
            slot.function(args...);
            if (--slot.calls == 0 && slot.ended) slot.let_go();
        }
        --firing_;
    }

private:
    struct Slot : detail::ListenerSlot {
        explicit Slot(std::function<void(Args...)> function) : function(std::move(function)) {}
        void let_go() override { function = nullptr; }

        std::function<void(Args...)> function;
    };

    std::shared_ptr<Slot> add(std::function<void(Args...)> listener) {
        // Ended slots go only between calls, as a call walks the slots by index.
        if (firing_ == 0) std::erase_if(slots_, [](const auto& slot) { return slot->ended; });
        return slots_.emplace_back(std::make_shared<Slot>(std::move(listener)));
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    mutable unsigned firing_ = 0;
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
