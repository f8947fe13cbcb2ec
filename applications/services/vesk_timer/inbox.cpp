/*
 * Queues commands and questions from other threads in one list and hands them to the timer's
 * thread, oldest first and one per wakeup. A command that can be merged into a waiting one adds no
 * entry. While the timer's thread is marked as away, questions are answered on the asking thread
 * instead of waiting in the list. One mutex guards the list and the flag, and the handler runs
 * with it released.
 */
#include "applications/services/vesk_timer/inbox.h"

#include <optional>

namespace vesk_timer {

namespace {

constexpr size_t kMaxWaitingSwitchReports = 8;

struct Offer {
    int topic;
    int64_t timestamp_ms;
};

std::optional<Offer> as_offer(const Command& command) {
    if (const auto* offer = std::get_if<request::SetProfile>(&command)) {
        return Offer{offer->id, offer->profile.timestamp_ms};
    }
    if (const auto* offer = std::get_if<request::SetSnapshot>(&command)) {
        return Offer{VeskTimerProfileIdMax, offer->snapshot.timestamp_ms};
    }
    return {};
}

}  // namespace

Inbox::Inbox(DaxoEventLoop* loop, daxo::Callback<void(const Command&)> handler)
    : handler_(handler), wakeup_(loop, daxo::bind<&Inbox::deliver>(this)) {}

void Inbox::Question::answer() {
    read();
    reply.send();
}

void Inbox::add(Entries& posted) {
    daxo::Lock lock{mutex_};
    if (merge(posted.front().command)) return;
    waiting_.splice(waiting_.end(), posted);
    wakeup_.raise();
}

/// True when a command that waits already stands for this one too.
bool Inbox::merge(const Command& command) {
    const auto offer = as_offer(command);
    const bool is_report = std::holds_alternative<request::HandleMatter>(command);
    size_t reports = 0;

    for (Entry& entry : waiting_) {
        if (entry.question || entry.command.index() != command.index()) continue;
        // With eight reports waiting, a ninth overwrites the eighth: the first seven keep their
        // order and the latest state still comes last.
        if (is_report && ++reports == kMaxWaitingSwitchReports) {
            entry.command = command;
            return true;
        }
        const auto rival = as_offer(entry.command);
        if (offer && rival && offer->topic == rival->topic) {
            // The newer offer takes over the older one's place in the queue, ahead of commands
            // posted in between. An equal timestamp changes nothing, and the new offer is dropped.
            if (offer->timestamp_ms > rival->timestamp_ms) entry.command = command;
            return true;
        }
    }
    return false;
}

void Inbox::wait_for(Question& question) {
    {
        daxo::Lock lock{mutex_};
        // The lock keeps the timer's thread from coming back in the middle of the reading.
        if (is_away_) return question.read();
        waiting_.emplace_back().question = &question;
        wakeup_.raise();
    }
    question.reply.wait();
}

void Inbox::leave(Inbox* inbox) {
    daxo::Lock lock{inbox->mutex_};
    inbox->is_away_ = true;
    // Once answered, the asker may return and its question, which lives on its stack, is gone. So
    // the entry must go too, and its pointer is compared but no longer followed.
    inbox->waiting_.remove_if([](const Entry& entry) {
        if (entry.question) entry.question->answer();
        return entry.question != nullptr;
    });
}

void Inbox::come_back(Inbox* inbox) {
    daxo::Lock lock{inbox->mutex_};
    inbox->is_away_ = false;
}

void Inbox::deliver() {
    Entries next;
    {
        daxo::Lock lock{mutex_};
        if (waiting_.empty()) return;
        next.splice(next.end(), waiting_, waiting_.begin());
        // Each call takes one entry, so the rest need a wakeup of their own.
        if (!waiting_.empty()) wakeup_.raise();
    }
    const Entry& entry = next.front();
    entry.question ? entry.question->answer() : handler_(entry.command);
}

}  // namespace vesk_timer
