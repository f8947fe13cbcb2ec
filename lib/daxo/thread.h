#pragma once

#include "lib/daxo/bind.h"
#include "lib/daxo/core/thread.h"
#include "lib/daxo/owned.h"

namespace daxo {

/// A thread that runs a member function. The destructor waits for it to end.
class Thread : Pinned {
public:
    Thread(const char* name, uint32_t stack_size, Callback<void()> body)
        : body_(body), thread_(daxo_thread_alloc_ex(name, stack_size, thunk<&Thread::run>, this)) {}
    ~Thread() { join(); }

    /// Also again, after `join`.
    void start() { daxo_thread_start(thread_); }
    void join() { daxo_thread_join(thread_); }

    operator DaxoThread*() const { return thread_; }

private:
    int32_t run() {
        body_();
        return 0;
    }

    Callback<void()> body_;
    Owned<DaxoThread, daxo_thread_free> thread_;
};

/// Starts a thread that frees itself when `body` has returned.
void start_detached(const char* name, uint32_t stack_size, DaxoThreadCallback body, void* context,
                    DaxoThreadPriority priority = DaxoThreadPriorityNormal);

}  // namespace daxo
