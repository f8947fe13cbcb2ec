/// The way to the timer's thread.
///
/// That thread waits for the MQTT client, the Matter service and the focus app, and all three call
/// the timer. So, unlike with `daxo::Requests`, a command never waits for room, and a question does
/// not wait for a thread that is away.
#pragma once

#include <list>
#include <variant>

#include "applications/services/matter/matter.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "lib/daxo/daxo.h"

namespace vesk_timer {

namespace request {

struct Start {
    VeskTimerProfileId id;
};
struct Stop {};
struct AddTime {
    int32_t minutes;
};
struct Toggle {};
struct Skip {};
struct Finalize {};
struct SetSnapshot {
    VeskTimerSnapshot snapshot;
};
struct SetProfile {
    VeskTimerProfileId id;
    VeskTimerProfile profile;
};
struct SetPreset {
    VeskTimerProfileId id;
    VeskTimerPreset preset;
};
struct HandleMatter {
    MatterSwitchState state;
};

}  // namespace request

using Command = std::variant<request::Start, request::Stop, request::AddTime, request::Toggle,
                             request::Skip, request::Finalize, request::SetSnapshot,
                             request::SetProfile, request::SetPreset, request::HandleMatter>;

class Inbox : daxo::Pinned {
public:
    Inbox(DaxoEventLoop* loop, daxo::Callback<void(const Command&)> handler);

    /// Any thread. What peers can send at will does not pile up: of the waiting offers of one kind
    /// only the one with the latest timestamp stays, and of the switch's reports only a few.
    template <typename Request>
    void post(const Request& request) {
        Entries posted(1);
        posted.front().command.emplace<Request>(request);
        add(posted);
    }

    /// Waits until `read` has seen the timer as the commands before it left it, or as it stands
    /// while its thread is away. Any thread but the timer's.
    template <typename Read>
    void ask(Read read) {
        Question question{{[](void* context) { (*static_cast<Read*>(context))(); }, &read}, {}};
        wait_for(question);
    }

    /// The timer's thread says that it will change nothing until it is back. Questions are answered
    /// meanwhile; commands keep their order.
    static void leave(Inbox* inbox);
    static void come_back(Inbox* inbox);
    using Away = daxo::Scoped<Inbox, leave, come_back>;

private:
    struct Question {
        daxo::Callback<void()> read;
        daxo::Reply<> reply;

        void answer();
    };

    struct Entry {
        Question* question = nullptr;  ///< Or else it is a command.
        Command command;
    };

    using Entries = std::list<Entry>;

    void add(Entries& posted);
    void wait_for(Question& question);
    bool merge(const Command& command);
    void deliver();

    daxo::Callback<void(const Command&)> handler_;
    daxo::Mutex mutex_;
    Entries waiting_;
    bool is_away_ = false;
    daxo::Wakeup wakeup_;
};

}  // namespace vesk_timer
