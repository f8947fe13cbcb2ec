/// The thread object. Private to the runtime.
#pragma once

#include <atomic>
#include <string>

#include "lib/daxo/core/task.h"
#include "lib/daxo/core/thread.h"

/// Starts with its task, so its address is its id.
struct DaxoThread {
    daxo::Task task{};
    StackType_t* stack = nullptr;

    /// Each step has one writer: the owner, the thread itself or the reclaimer.
    std::atomic<DaxoThreadState> state = DaxoThreadStateStopped;
    DaxoThreadPriority priority = DaxoThreadPriorityNormal;
    bool is_service = false;
    bool heap_trace_enabled = false;
    int32_t return_code = 0;

    char* name = nullptr;
    char* appid = nullptr;

    DaxoThreadCallback callback = nullptr;
    void* context = nullptr;
    DaxoThreadStateCallback state_callback = nullptr;
    void* state_context = nullptr;
    DaxoThreadSignalCallback signal_callback = nullptr;
    void* signal_context = nullptr;

    DaxoThreadStdoutWriteCallback stdout_callback = nullptr;
    void* stdout_context = nullptr;
    std::string unfinished_line;
    DaxoThreadStdinReadCallback stdin_callback = nullptr;
    void* stdin_context = nullptr;
};

/// Creates the queue of finished threads.
void daxo_thread_init();

/// Deletes the tasks of finished threads and reports them stopped, for ever.
[[noreturn]] void daxo_thread_scrub();
