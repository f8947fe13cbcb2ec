/*
 * Gives each service and start-up hook in the application tables a thread of its own. Both kinds
 * are allocated, configured and only then started, so their settings are in place before their
 * code runs. A hook is expected to end, and its thread is then freed by a state callback.
 */
#include "targets/k21/src/service_runner.h"

#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "SvcStartup";

int32_t startup_hook_thread_callback(void* hook) {
    static_cast<const PellarnInternalOnStartHook*>(hook)->callback();
    return 0;
}

void startup_hook_thread_state_callback(DaxoThread* thread, DaxoThreadState state, void*) {
    daxo_assert(thread);
    // Returning from the hook's callback stops the thread, which leads here; earlier state changes
    // must not free it.
    if (state == DaxoThreadStateStopped) daxo_thread_free(thread);
}

void run_all_services() {
    DAXO_LOG_I(kTag, "Starting %zu services", PELLARN_SERVICES_COUNT);
    for (size_t i = 0; i < PELLARN_SERVICES_COUNT; ++i) run_service(PELLARN_SERVICES[i]);
}

void run_all_startup_hooks() {
    DAXO_LOG_I(kTag, "Running %zu startup hooks", PELLARN_ON_SYSTEM_START_COUNT);
    for (size_t i = 0; i < PELLARN_ON_SYSTEM_START_COUNT; ++i) {
        run_startup_hook(PELLARN_ON_SYSTEM_START[i]);
    }
}

}  // namespace

void run_service(const PellarnInternalApplication& service) {
    DAXO_LOG_D(kTag, "Starting service %s", service.name);
    DaxoThread* thread =
        daxo_thread_alloc_service(service.name, service.stack_size, service.app, nullptr);
    daxo_thread_set_appid(thread, service.appid);
    daxo_thread_start(thread);
}

void run_startup_hook(const PellarnInternalOnStartHook& hook) {
    DaxoThread* thread =
        daxo_thread_alloc_ex("Hook thread", hook.stack_size, startup_hook_thread_callback,
                             const_cast<PellarnInternalOnStartHook*>(&hook));
    daxo_thread_set_state_callback(thread, startup_hook_thread_state_callback);
    daxo_thread_start(thread);
}

void pellarn_init_services() {
    run_all_services();
    run_all_startup_hooks();
}
