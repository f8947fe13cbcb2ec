/// Lines up the system commands: one is current at a time, from its start until it is finished or
/// until its answer is overdue.
#pragma once

#include "applications/services/ble/ble.h"
#include "applications/services/ble/frame.h"
#include "lib/daxo/daxo.h"

namespace ble {

class CommandEngine : daxo::Pinned {
public:
    /// Begins a command, with the data for its request. Returning false finishes it with false.
    using Starter = daxo::Callback<bool(BleSystemCommand code, ByteView data)>;

    /// A co-processor whose radio stack stopped while the link lives answers nothing; without a
    /// limit its callers, the settings app among them, would wait for ever.
    static constexpr daxo::Milliseconds kAnswerTimeout = 5s;

    CommandEngine(DaxoEventLoop* loop, Starter starter)
        : starter_(starter),
          start_due_(loop, daxo::bind<&CommandEngine::start_next>(this)),
          overdue_(loop, daxo::bind<&CommandEngine::on_overdue>(this)) {}

    /// Waits for the command's result, at most `kAnswerTimeout` once it has started: an overdue
    /// answer is false. `state` goes out with the request and gets the answer. Any thread but the
    /// loop's.
    bool call(BleSystemCommand code, BleState* state = nullptr);

    // The loop's thread.

    /// A command that nobody waits for. It goes ahead of those that are queued.
    void put_first(BleSystemCommand code);

    /// Finishes the current command if it is a `code`: a late answer must not become the result of
    /// the next command.
    void finish(BleSystemCommand code, bool result, const BleState* answer = nullptr);

    /// Finishes the current command, whatever it is, with false.
    void abort();

private:
    static constexpr uint32_t kQueueSize = 10;

    struct Command {
        BleSystemCommand code;
        BleState* state = nullptr;
        daxo::Reply<bool>* reply = nullptr;
    };

    void start_next();
    void on_overdue();
    /// Ends the current command, and logs nothing: the stack report charges every loop timer to
    /// every loop's thread, the smallest too.
    void complete(bool result, const BleState* answer);

    Starter starter_;
    daxo::Wakeup start_due_;
    daxo::LoopTimer overdue_;
    daxo::Queue<Command> queue_{kQueueSize};
    std::optional<Command> first_;
    std::optional<Command> current_;
};

}  // namespace ble
