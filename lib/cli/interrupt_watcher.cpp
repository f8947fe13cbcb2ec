#include "lib/cli/interrupt_watcher.h"

#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr uint32_t kPollMs = 100;
constexpr uint32_t kStackSize = 1024;

}  // namespace

CliInterruptWatcher::CliInterruptWatcher(PipeSide* pipe, daxo::Callback<void()> on_interrupt)
    : pipe_(pipe),
      on_interrupt_(on_interrupt),
      thread_("CliInterruptWatch", kStackSize, daxo::bind<&CliInterruptWatcher::watch>(this)) {
    daxo_check(pipe);
    thread_.start();
}

CliInterruptWatcher::~CliInterruptWatcher() {
    is_done_ = true;
    thread_.join();
}

void CliInterruptWatcher::watch() {
    while (!is_done_) {
        if (cli_is_pipe_broken_or_is_etx_next_char(pipe_)) {
            is_interrupted_ = true;
            on_interrupt_();
            return;
        }
        daxo_delay_ms(kPollMs);
    }
}
