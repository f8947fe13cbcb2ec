// The crash report. It runs with interrupts masked and uses neither a lock nor the heap.
#include "lib/daxo/core/check.h"

#include "lib/daxo/core/log.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/core/task.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_debug.h"
#include "targets/k21/daxo_hal/daxo_hal_flash.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"

namespace {

const char* resolve(const char* message) {
    switch (reinterpret_cast<uintptr_t>(message)) {
    case kDaxoCrashFatalError: return "Fatal Error";
    case kDaxoCrashAssert: return "daxo_assert failed";
    case kDaxoCrashCheck: return "daxo_check failed";
    default: return message;
    }
}

void print_origin() {
    daxo_log_puts("[");
    if (const uint32_t exception = cpu_active_exception()) {
        daxo_log_puts("ISR ");
        if (const char* name = daxo_hal_interrupt_get_name(static_cast<uint8_t>(exception))) {
            daxo_log_puts(name);
        } else {
            daxo_log_putu32(exception);
        }
    } else {
        daxo::Task* task = daxo::Task::current();
        daxo_log_puts(task ? task->name() : "main");
    }
    daxo_log_puts("] ");
}

void print_registers() {
    constexpr size_t kLinkRegister = kCpuSavedRegisterCount - 1;
    for (size_t i = 0; i < kLinkRegister; ++i) {
        daxo_log_puts("\r\n\tr");
        daxo_log_putu32(i);
        daxo_log_puts(" : ");
        daxo_log_puthex32(__daxo_check_registers[i]);
    }
    daxo_log_puts("\r\n\tlr : ");
    daxo_log_puthex32(__daxo_check_registers[kLinkRegister]);
}

void print_figure(const char* label, uint32_t value) {
    daxo_log_puts(label);
    daxo_log_putu32(value);
}

void print_report(const char* message) {
    daxo_log_puts("\r\n\033[0;31m[CRASH]");
    print_origin();
    daxo_log_puts(message);
    print_registers();
    if (!cpu_in_interrupt() && daxo::Task::current()) {
        print_figure("\r\n\tstack watermark: ",
                     uxTaskGetStackHighWaterMark(nullptr) * sizeof(StackType_t));
    }
    print_figure("\r\n\t     heap total: ", memmgr_get_total_heap());
    print_figure("\r\n\t      heap free: ", memmgr_get_free_heap());
    print_figure("\r\n\t heap watermark: ", memmgr_get_minimum_free_heap());
    daxo_log_puts("\r\n\n");
}

void store_fault_record(const char* message) {
    auto address = reinterpret_cast<uintptr_t>(message);
    if (address < daxo_hal_flash_get_base() ||
        address > reinterpret_cast<uintptr_t>(daxo_hal_flash_get_free_end_address())) {
        // A text in RAM will be gone after the reset.
        address = reinterpret_cast<uintptr_t>("Check serial logs");
    }
    daxo_hal_nvm_set_fault_data(static_cast<uint32_t>(address));
}

}  // namespace

extern "C" void __daxo_crash_implementation() {
    // A log handler that fails a check brings us here again. Go on without the log then, and keep
    // the first message: it is the one that matters.
    static const char* message;
    const bool can_print = message == nullptr;
    if (can_print) {
        message = resolve(__daxo_check_message);
        print_report(message);
    }

    const bool debugger = COREDEBUG->DHCSR.any(COREDEBUG_DHCSR_C_DEBUGEN);
    if (daxo_crash_handler(debugger)) {
        store_fault_record(message);
        if (can_print) daxo_log_puts("\r\nRebooting system.\r\n\033[0m\r\n");
        daxo_hal_power_reset();
    }

    if (can_print) {
        daxo_log_puts("\r\nSystem halted. Connect debugger for more info\r\n\033[0m\r\n");
    }
    daxo_hal_debug_enable();
    cpu_halt(debugger);
}

extern "C" void vAssertCalled() {
    daxo_crash("FreeRTOS Assert");
}
