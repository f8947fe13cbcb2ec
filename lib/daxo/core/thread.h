/// Threads: a kernel task with a name, an application id, a state and its own standard I/O.
///
/// Stopped -> Starting (in the caller of start) -> Running -> Stopping (both in the thread) ->
/// Stopped (in the reclaimer). Setters, start and free need a stopped thread and crash otherwise.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoThread;

enum DaxoThreadState : uint8_t {
    DaxoThreadStateStopped,
    DaxoThreadStateStopping,
    DaxoThreadStateStarting,
    DaxoThreadStateRunning,
};

enum DaxoThreadPriority : uint8_t {
    DaxoThreadPriorityIdle = 0,
    DaxoThreadPriorityInit = 4,
    DaxoThreadPriorityLowest = 14,
    DaxoThreadPriorityLow = 15,
    DaxoThreadPriorityNormal = 16,  ///< Of every new thread.
    DaxoThreadPriorityHigh = 17,
    DaxoThreadPriorityHighest = 18,
    DaxoThreadPriorityIsr = 31,
};

enum DaxoSignal : uint32_t {
    DaxoSignalExit = 0,  ///< Stops the thread's event loop, unless it has a handler of its own.
    DaxoSignalAboutToExit = 1,
    DaxoSignalCustom = 100,  ///< The first number that is free for applications.
};

using DaxoThreadCallback = int32_t (*)(void* context);

/// Called after the state was stored. On Stopped it may free the thread.
using DaxoThreadStateCallback = void (*)(DaxoThread* thread, DaxoThreadState state, void* context);

/// Runs in the signalling thread. Returns whether it handled the signal.
using DaxoThreadSignalCallback = bool (*)(uint32_t signal, void* argument, void* context);

/// A new thread inherits its creator's application id.
DaxoThread* daxo_thread_alloc();
DaxoThread* daxo_thread_alloc_ex(const char* name, uint32_t stack_size, DaxoThreadCallback callback,
                                 void* context);

/// A thread that is never joined or freed, and whose body must not return.
DaxoThread* daxo_thread_alloc_service(const char* name, uint32_t stack_size,
                                      DaxoThreadCallback callback, void* context);

void daxo_thread_free(DaxoThread* thread);

/// Both texts are copied and may be null.
void daxo_thread_set_name(DaxoThread* thread, const char* name);
void daxo_thread_set_appid(DaxoThread* thread, const char* appid);

/// In bytes: a multiple of 4 from 4 to 262140.
void daxo_thread_set_stack_size(DaxoThread* thread, size_t stack_size);

void daxo_thread_set_callback(DaxoThread* thread, DaxoThreadCallback callback);
void daxo_thread_set_context(DaxoThread* thread, void* context);
void daxo_thread_set_priority(DaxoThread* thread, DaxoThreadPriority priority);
void daxo_thread_set_state_callback(DaxoThread* thread, DaxoThreadStateCallback callback);
void daxo_thread_set_state_context(DaxoThread* thread, void* context);

/// A running thread may also set its own.
void daxo_thread_set_signal_callback(DaxoThread* thread, DaxoThreadSignalCallback callback,
                                     void* context);
DaxoThreadSignalCallback daxo_thread_get_signal_callback(const DaxoThread* thread);

/// A traced thread logs, when it ends, how much of what it allocated is still allocated.
void daxo_thread_enable_heap_trace(DaxoThread* thread);
void daxo_thread_disable_heap_trace(DaxoThread* thread);

/// A thread of higher priority than the caller runs before this returns.
void daxo_thread_start(DaxoThread* thread);

/// Waits until the thread is stopped, and returns true.
bool daxo_thread_join(DaxoThread* thread);

DaxoThreadState daxo_thread_get_state(const DaxoThread* thread);
int32_t daxo_thread_get_return_code(const DaxoThread* thread);
DaxoThreadId daxo_thread_get_id(DaxoThread* thread);

/// Returns the signal callback's answer; false when there is none.
bool daxo_thread_signal(const DaxoThread* thread, uint32_t signal, void* argument);

/// Null in the kernel's idle and timer threads, which do have an id.
DaxoThread* daxo_thread_get_current();
DaxoThreadId daxo_thread_get_current_id();

void daxo_thread_set_current_priority(DaxoThreadPriority priority);
DaxoThreadPriority daxo_thread_get_current_priority();
/// Of a thread that has started: for a server that answers a thread of higher priority than its
/// own. A thread of higher priority than the caller runs before this returns.
void daxo_thread_set_running_priority(DaxoThreadId thread_id, DaxoThreadPriority priority);
void daxo_thread_yield();
void daxo_thread_suspend(DaxoThreadId thread_id);

/// Null in an interrupt and for a null id.
const char* daxo_thread_get_name(DaxoThreadId thread_id);

/// "system" in an interrupt, for a null id and for the kernel's threads.
const char* daxo_thread_get_appid(DaxoThreadId thread_id);

/// The least free stack that it ever had, in bytes; 0 in an interrupt and for a null id.
uint32_t daxo_thread_get_stack_space(DaxoThreadId thread_id);

/// Sets some of a thread's 31 flags and returns all that are set, or `DaxoFlagErrorParameter`.
/// Any context.
uint32_t daxo_thread_flags_set(DaxoThreadId thread_id, uint32_t flags);

/// Waits for any or all of the calling thread's `flags` and clears them, unless `options` has
/// `DaxoFlagNoClear`. Returns the flags as they were then, or one of the `DaxoFlagError` values.
uint32_t daxo_thread_flags_wait(uint32_t flags, uint32_t options, uint32_t timeout);

/// The one thread-local pointer that is open to users: `index` is 0. A null id is the caller.
void* daxo_thread_local_storage_pointer_get(DaxoThreadId thread_id, size_t index);
void daxo_thread_local_storage_pointer_set(DaxoThreadId thread_id, size_t index, void* pointer);

/// The name of one of the kernel's task states, or "?".
const char* daxo_thread_state_name(uint32_t task_state);

/// Standard I/O of the calling thread, which is where `printf` and `getchar` lead.
using DaxoThreadStdoutWriteCallback = void (*)(const char* data, size_t size, void* context);
using DaxoThreadStdinReadCallback = size_t (*)(char* buffer, size_t size, uint32_t timeout,
                                               void* context);

/// Flushes to the old destination first. Without a callback, output goes raw to the log handlers.
void daxo_thread_set_stdout_callback(DaxoThreadStdoutWriteCallback callback, void* context);
void daxo_thread_set_stdin_callback(DaxoThreadStdinReadCallback callback, void* context);

/// Output is held back until a newline, a flush or the thread's end. Returns `size`.
size_t daxo_thread_stdout_write(const char* data, size_t size);
int32_t daxo_thread_stdout_flush();

/// Returns the bytes read; 0 without a callback.
size_t daxo_thread_stdin_read(char* buffer, size_t size, uint32_t timeout);
