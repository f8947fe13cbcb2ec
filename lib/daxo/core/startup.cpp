#include "lib/daxo/core/startup.h"

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/log.h"
#include "lib/daxo/core/record.h"
#include "lib/daxo/core/task.h"
#include "lib/daxo/core/thread_internal.h"

void daxo_init() {
    daxo_check(!cpu_in_interrupt() && !daxo::scheduler_started());
    daxo_thread_init();
    daxo_log_init();
    daxo_record_init();
}

void daxo_run() {
    daxo_check(!cpu_in_interrupt() && !daxo::scheduler_started());
    vTaskStartScheduler();
}

void daxo_background() {
    daxo_thread_scrub();
}
