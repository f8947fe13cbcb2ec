#include "lib/daxo/thread.h"

namespace daxo {

void start_detached(const char* name, uint32_t stack_size, DaxoThreadCallback body, void* context,
                    DaxoThreadPriority priority) {
    DaxoThread* thread = daxo_thread_alloc_ex(name, stack_size, body, context);
    daxo_thread_set_priority(thread, priority);
    daxo_thread_set_state_callback(thread, [](DaxoThread* self, DaxoThreadState state, void*) {
        if (state == DaxoThreadStateStopped) daxo_thread_free(self);
    });
    daxo_thread_start(thread);
}

}  // namespace daxo
