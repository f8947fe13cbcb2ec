/// The way from a callback to the thread that acts on it.
///
/// Channel, state, link and GUI callbacks run on someone else's thread, under a lock that the
/// receiver may be waiting for. Posting to a mailbox never blocks, so it cannot close that cycle.
///
///     daxo::Mailbox<PowerEvent> events_{loop_, daxo::bind<&Lamp::on_power>(this)};
///     daxo::Mailbox<Level> level_{loop_, daxo::bind<&Lamp::on_level>(this), daxo::kKeepNewest};
#pragma once

#include <list>

#include "lib/daxo/core/kernel.h"
#include "lib/daxo/loop.h"

namespace daxo {

/// What a mailbox does with values that its loop has not got to yet.
struct MailboxLimit {
    size_t capacity;
    bool drop_oldest;  ///< When full: the oldest value goes, or else the new one is refused.
    bool replace_newest = false;  ///< When full, and not `drop_oldest`: the new one takes the
                                  ///< place of the one posted last.
};

/// For values that the firmware itself paces. Bound those that a peer can send at will.
inline constexpr MailboxLimit kKeepAll{SIZE_MAX, false};
inline constexpr MailboxLimit kKeepNewest{1, true};

constexpr MailboxLimit keep_at_most(size_t capacity) {
    return {capacity, false};
}

/// For commands of which the latest must not be lost, and those before it keep their order.
constexpr MailboxLimit keep_first_and_newest(size_t capacity) {
    return {capacity, false, true};
}

/// Hands values to `handler` on the loop's thread, in order, one a pass. Values may own memory.
/// Post from any thread, but not from an interrupt: that is what `Wakeup` is for.
template <typename T>
class Mailbox : Pinned {
public:
    Mailbox(DaxoEventLoop* loop, Callback<void(T&)> handler, MailboxLimit limit = kKeepAll)
        : handler_(handler), limit_(limit), wakeup_(loop, bind<&Mailbox::deliver>(this)) {}

    /// False if the mailbox is full and refuses new values.
    bool post(T value) {
        Values posted;
        Values dropped;
        posted.push_back(std::move(value));
        {
            CriticalSection critical;
            if (waiting_.size() >= limit_.capacity) {
                if (limit_.drop_oldest) {
                    move_first(waiting_, dropped);
                } else if (limit_.replace_newest) {
                    dropped.splice(dropped.end(), waiting_, std::prev(waiting_.end()));
                } else {
                    return false;
                }
            }
            move_first(posted, waiting_);
        }
        wakeup_.raise();
        return true;
    }

    /// Forgets the values that wait.
    void clear() {
        Values dropped;
        CriticalSection critical;
        dropped.swap(waiting_);
    }

private:
    // Nodes are made and freed outside the critical sections and only relinked inside.
    using Values = std::list<T>;

    static void move_first(Values& from, Values& to) { to.splice(to.end(), from, from.begin()); }

    void deliver() {
        Values next;
        {
            CriticalSection critical;
            if (waiting_.empty()) return;
            move_first(waiting_, next);
            if (!waiting_.empty()) wakeup_.raise();
        }
        handler_(next.front());
    }

    Callback<void(T&)> handler_;
    MailboxLimit limit_;
    Values waiting_;
    Wakeup wakeup_;
};

}  // namespace daxo
