#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/log.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/core/message_queue.h"
#include "lib/daxo/core/thread_internal.h"
#include "targets/k21/daxo_hal/daxo_hal_memory.h"

namespace {

using daxo::Notification;
using daxo::Task;

constexpr char kTag[] = "DaxoThread";
constexpr size_t kMaxStackBytes = 0x3FFFC;
constexpr uint32_t kReclaimQueueLength = 8;
constexpr uint32_t kJoinPollTicks = 2;

/// Time for others to free what a traced thread handed them before it ended.
constexpr uint32_t kTraceSettleMs = 33;

constexpr size_t kUserSlot = 0;
constexpr size_t kThreadSlot = 1;

static_assert(DaxoThreadPriorityIsr == configMAX_PRIORITIES - 1);

DaxoMessageQueue* finished_threads;

/// Null for the kernel's own tasks.
DaxoThread* thread_of(DaxoThreadId id) {
    if (!id) return nullptr;
    return static_cast<DaxoThread*>(pvTaskGetThreadLocalStoragePointer(id, kThreadSlot));
}

DaxoThread& stopped(DaxoThread* thread) {
    daxo_check(daxo_thread_get_state(thread) == DaxoThreadStateStopped);
    return *thread;
}

void replace_text(char*& copy, const char* text) {
    char* old = copy;
    copy = text ? strdup(text) : nullptr;
    free(old);
}

void enter_state(DaxoThread* thread, DaxoThreadState state) {
    // Read first: once it is stopped, the thread belongs to whoever joins it.
    const DaxoThreadStateCallback callback = thread->state_callback;
    void* context = thread->state_context;
    thread->state = state;
    if (callback) callback(thread, state, context);
}

DaxoThread* construct(void* memory) {
    auto* thread = new (memory) DaxoThread;
    const DaxoThread* creator = daxo_thread_get_current();

    if (!daxo::scheduler_started()) {
        daxo_thread_set_appid(thread, "driver");
    } else {
        daxo_thread_set_appid(thread, creator && creator->appid ? creator->appid : "unknown");
    }

    const DaxoHalMemoryHeapTrackMode mode = daxo_hal_memory_get_heap_track_mode();
    thread->heap_trace_enabled =
        mode == DaxoHalMemoryHeapTrackModeAll ||
        (mode == DaxoHalMemoryHeapTrackModeTree && creator && creator->heap_trace_enabled);
    return thread;
}

void report_heap_balance(DaxoThread* thread) {
    daxo_delay_ms(kTraceSettleMs);
    const size_t balance = memmgr_heap_get_thread_memory(thread);
    daxo_log_print_format(balance > 0 ? DaxoLogLevelError : DaxoLogLevelInfo, kTag,
                          "%s allocation balance: %zu", thread->name ? thread->name : "Thread",
                          balance);
    memmgr_heap_disable_thread_trace(thread);
}

[[noreturn]] void thread_body(void* parameter) {
    auto* thread = static_cast<DaxoThread*>(parameter);
    daxo_check(thread && !daxo_thread_get_current());
    vTaskSetThreadLocalStoragePointer(nullptr, kThreadSlot, thread);

    daxo_check(thread->state == DaxoThreadStateStarting);
    enter_state(thread, DaxoThreadStateRunning);
    if (thread->heap_trace_enabled) memmgr_heap_enable_thread_trace(thread);

    thread->return_code = thread->callback(thread->context);
    daxo_check(!thread->is_service, "Service threads MUST NOT return");

    // Before the balance, in which an unfinished line would count as a leak.
    daxo_thread_stdout_flush();
    if (thread->heap_trace_enabled) report_heap_balance(thread);

    daxo_check(thread->state == DaxoThreadStateRunning);
    enter_state(thread, DaxoThreadStateStopping);

    // A task cannot give back the stack that it runs on.
    daxo_check(daxo_message_queue_put(finished_threads, &thread, DaxoWaitForever) == DaxoStatusOk);
    vTaskSuspend(nullptr);
    daxo_crash("You are doing it wrong");
}

}  // namespace

void daxo_thread_init() {
    finished_threads = daxo_message_queue_alloc(kReclaimQueueLength, sizeof(DaxoThread*));
}

void daxo_thread_scrub() {
    for (;;) {
        DaxoThread* thread;
        daxo_check(daxo_message_queue_get(finished_threads, &thread, DaxoWaitForever) ==
                   DaxoStatusOk);
        vTaskDelete(thread);
        daxo_check(thread_of(thread) == thread);
        vTaskSetThreadLocalStoragePointer(thread, kThreadSlot, nullptr);
        enter_state(thread, DaxoThreadStateStopped);
    }
}

DaxoThread* daxo_thread_alloc() {
    return construct(operator new(sizeof(DaxoThread)));
}

DaxoThread* daxo_thread_alloc_ex(const char* name, uint32_t stack_size, DaxoThreadCallback callback,
                                 void* context) {
    DaxoThread* thread = daxo_thread_alloc();
    daxo_thread_set_name(thread, name);
    daxo_thread_set_stack_size(thread, stack_size);
    daxo_thread_set_callback(thread, callback);
    daxo_thread_set_context(thread, context);
    return thread;
}

DaxoThread* daxo_thread_alloc_service(const char* name, uint32_t stack_size,
                                      DaxoThreadCallback callback, void* context) {
    DaxoThread* thread = construct(memmgr_alloc_from_pool(sizeof(DaxoThread)));
    thread->stack = static_cast<StackType_t*>(memmgr_alloc_from_pool(stack_size));
    thread->task.stack_size = stack_size;
    thread->is_service = true;
    daxo_thread_set_name(thread, name);
    daxo_thread_set_callback(thread, callback);
    daxo_thread_set_context(thread, context);
    return thread;
}

void daxo_thread_free(DaxoThread* thread) {
    daxo_check(!stopped(thread).is_service);
    free(thread->name);
    free(thread->appid);
    free(thread->stack);
    delete thread;
}

void daxo_thread_set_name(DaxoThread* thread, const char* name) {
    replace_text(stopped(thread).name, name);
}

void daxo_thread_set_appid(DaxoThread* thread, const char* appid) {
    replace_text(stopped(thread).appid, appid);
}

void daxo_thread_set_stack_size(DaxoThread* thread, size_t stack_size) {
    daxo_check(!stopped(thread).is_service);
    daxo_check(stack_size > 0 && stack_size <= kMaxStackBytes && stack_size % 4 == 0);
    free(thread->stack);
    thread->stack = static_cast<StackType_t*>(malloc(stack_size));
    thread->task.stack_size = stack_size;
}

void daxo_thread_set_callback(DaxoThread* thread, DaxoThreadCallback callback) {
    stopped(thread).callback = callback;
}

void daxo_thread_set_context(DaxoThread* thread, void* context) {
    stopped(thread).context = context;
}

void daxo_thread_set_priority(DaxoThread* thread, DaxoThreadPriority priority) {
    daxo_check(priority <= DaxoThreadPriorityIsr);
    stopped(thread).priority = priority;
}

void daxo_thread_set_state_callback(DaxoThread* thread, DaxoThreadStateCallback callback) {
    stopped(thread).state_callback = callback;
}

void daxo_thread_set_state_context(DaxoThread* thread, void* context) {
    stopped(thread).state_context = context;
}

void daxo_thread_set_signal_callback(DaxoThread* thread, DaxoThreadSignalCallback callback,
                                     void* context) {
    daxo_check(daxo_thread_get_state(thread) == DaxoThreadStateStopped ||
               thread == daxo_thread_get_current());
    daxo::CriticalSection critical;
    thread->signal_callback = callback;
    thread->signal_context = context;
}

DaxoThreadSignalCallback daxo_thread_get_signal_callback(const DaxoThread* thread) {
    daxo_check(thread);
    return thread->signal_callback;
}

bool daxo_thread_signal(const DaxoThread* thread, uint32_t signal, void* argument) {
    daxo_check(thread);
    DaxoThreadSignalCallback callback;
    void* context;
    {
        daxo::CriticalSection critical;
        callback = thread->signal_callback;
        context = thread->signal_context;
    }
    return callback && callback(signal, argument, context);
}

void daxo_thread_enable_heap_trace(DaxoThread* thread) {
    stopped(thread).heap_trace_enabled = true;
}

void daxo_thread_disable_heap_trace(DaxoThread* thread) {
    stopped(thread).heap_trace_enabled = false;
}

void daxo_thread_start(DaxoThread* thread) {
    daxo_check(stopped(thread).callback && thread->stack);
    Task& task = thread->task;
    memset(task.notifications, 0, sizeof(task.notifications));
    enter_state(thread, DaxoThreadStateStarting);

    const TaskHandle_t handle = xTaskCreateStatic(
        thread_body, thread->name ? thread->name : "", task.stack_size / sizeof(StackType_t),
        thread, thread->priority, thread->stack, &task.control_block);
    daxo_check(handle == thread);
}

bool daxo_thread_join(DaxoThread* thread) {
    daxo_check(thread && !thread->is_service && thread != daxo_thread_get_current());
    while (thread->state != DaxoThreadStateStopped) daxo_delay_tick(kJoinPollTicks);
    return true;
}

DaxoThreadState daxo_thread_get_state(const DaxoThread* thread) {
    daxo_check(thread);
    return thread->state;
}

int32_t daxo_thread_get_return_code(const DaxoThread* thread) {
    daxo_check(daxo_thread_get_state(thread) == DaxoThreadStateStopped);
    return thread->return_code;
}

DaxoThreadId daxo_thread_get_id(DaxoThread* thread) {
    daxo_check(thread);
    return thread;
}

DaxoThread* daxo_thread_get_current() {
    return thread_of(Task::current());
}

DaxoThreadId daxo_thread_get_current_id() {
    return Task::current();
}

void daxo_thread_set_current_priority(DaxoThreadPriority priority) {
    daxo_check(priority <= DaxoThreadPriorityIsr);
    vTaskPrioritySet(nullptr, priority);
}

void daxo_thread_set_running_priority(DaxoThreadId thread_id, DaxoThreadPriority priority) {
    daxo_check(thread_id && priority <= DaxoThreadPriorityIsr);
    vTaskPrioritySet(static_cast<TaskHandle_t>(thread_id), priority);
}

DaxoThreadPriority daxo_thread_get_current_priority() {
    return static_cast<DaxoThreadPriority>(uxTaskPriorityGet(nullptr));
}

void daxo_thread_yield() {
    daxo_check(!cpu_in_interrupt());
    taskYIELD();
}

void daxo_thread_suspend(DaxoThreadId thread_id) {
    daxo_check(thread_id);
    daxo::CriticalSection critical;
    // The doorbell would resume a task that was suspended in the middle of a wait.
    Task::from(thread_id)->awaited.reset();
    vTaskSuspend(thread_id);
}

const char* daxo_thread_get_name(DaxoThreadId thread_id) {
    return thread_id && !cpu_in_interrupt() ? Task::from(thread_id)->name() : nullptr;
}

const char* daxo_thread_get_appid(DaxoThreadId thread_id) {
    const DaxoThread* thread = cpu_in_interrupt() ? nullptr : thread_of(thread_id);
    return thread && thread->appid ? thread->appid : "system";
}

uint32_t daxo_thread_get_stack_space(DaxoThreadId thread_id) {
    if (!thread_id || cpu_in_interrupt()) return 0;
    return uxTaskGetStackHighWaterMark(thread_id) * sizeof(StackType_t);
}

uint32_t daxo_thread_flags_set(DaxoThreadId thread_id, uint32_t flags) {
    if (!thread_id || (flags & DaxoFlagError)) return DaxoFlagErrorParameter;
    return Task::from(thread_id)->notify(Notification::ThreadFlags, flags);
}

uint32_t daxo_thread_flags_wait(uint32_t flags, uint32_t options, uint32_t timeout) {
    if (daxo_kernel_is_irq_or_masked()) return DaxoFlagErrorISR;
    if (flags & DaxoFlagError) return DaxoFlagErrorParameter;
    return Task::current()
        ->wait(Notification::ThreadFlags, flags, options, timeout)
        .value_or(daxo::flags_unavailable(timeout));
}

void* daxo_thread_local_storage_pointer_get(DaxoThreadId thread_id, size_t index) {
    daxo_check(index == kUserSlot);
    return pvTaskGetThreadLocalStoragePointer(thread_id, kUserSlot);
}

void daxo_thread_local_storage_pointer_set(DaxoThreadId thread_id, size_t index, void* pointer) {
    daxo_check(index == kUserSlot);
    vTaskSetThreadLocalStoragePointer(thread_id, kUserSlot, pointer);
}

const char* daxo_thread_state_name(uint32_t task_state) {
    static constexpr const char* kNames[] = {"Running",   "Ready",   "Blocked",
                                             "Suspended", "Deleted", "Invalid"};
    return task_state < std::size(kNames) ? kNames[task_state] : "?";
}
