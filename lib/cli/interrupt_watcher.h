/// Stops a long step of a shell command on Ctrl+C or a broken pipe, while the step blocks the
/// command's thread.
///
/// A thread of its own reads the session's input from construction to destruction and, at the
/// first Ctrl+C or when the pipe breaks, calls `on_interrupt` once on that thread. So the callback
/// must only ask the step to stop, and never wait for the command's thread. Input other than
/// Ctrl+C is read and dropped.
#pragma once

#include <atomic>

#include "lib/daxo/bind.h"
#include "lib/daxo/thread.h"

struct PipeSide;

class CliInterruptWatcher : daxo::Pinned {
public:
    CliInterruptWatcher(PipeSide* pipe, daxo::Callback<void()> on_interrupt);

    /// Waits for the watching thread to end, at most one poll period.
    ~CliInterruptWatcher();

    /// Whether Ctrl+C came or the pipe broke. Any thread.
    bool is_interrupted() const { return is_interrupted_; }

private:
    void watch();

    PipeSide* pipe_;
    daxo::Callback<void()> on_interrupt_;
    std::atomic<bool> is_done_ = false;
    std::atomic<bool> is_interrupted_ = false;
    daxo::Thread thread_;
};
