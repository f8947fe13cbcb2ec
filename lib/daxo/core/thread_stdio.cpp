#include <utility>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/log.h"
#include "lib/daxo/core/thread_internal.h"

namespace {

DaxoThread& current_thread() {
    DaxoThread* thread = daxo_thread_get_current();
    daxo_check(thread);
    return *thread;
}

void pass_on(const DaxoThread& thread, std::string_view text) {
    if (thread.stdout_callback) {
        thread.stdout_callback(text.data(), text.size(), thread.stdout_context);
    } else {
        daxo_log_tx(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

void flush(DaxoThread& thread) {
    if (thread.unfinished_line.empty()) return;
    // Taken out first: the callback may print.
    pass_on(thread, std::exchange(thread.unfinished_line, {}));
}

}  // namespace

void daxo_thread_set_stdout_callback(DaxoThreadStdoutWriteCallback callback, void* context) {
    DaxoThread& thread = current_thread();
    flush(thread);
    thread.stdout_callback = callback;
    thread.stdout_context = context;
}

void daxo_thread_set_stdin_callback(DaxoThreadStdinReadCallback callback, void* context) {
    DaxoThread& thread = current_thread();
    thread.stdin_callback = callback;
    thread.stdin_context = context;
}

size_t daxo_thread_stdout_write(const char* data, size_t size) {
    DaxoThread& thread = current_thread();
    if (!data || size == 0) {
        flush(thread);
        return 0;
    }

    const std::string_view chunk(data, size);
    if (chunk.back() == '\n') {
        flush(thread);
        pass_on(thread, chunk);
        return size;
    }
    for (const char c : chunk) {
        thread.unfinished_line.push_back(c);
        if (c == '\n') flush(thread);
    }
    return size;
}

int32_t daxo_thread_stdout_flush() {
    flush(current_thread());
    return 0;
}

size_t daxo_thread_stdin_read(char* buffer, size_t size, uint32_t timeout) {
    const DaxoThread& thread = current_thread();
    if (!thread.stdin_callback) return 0;
    return thread.stdin_callback(buffer, size, timeout, thread.stdin_context);
}
