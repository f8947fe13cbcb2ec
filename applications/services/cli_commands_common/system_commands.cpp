// "echo", and the commands that show time, heap and threads.
#include <cinttypes>

#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

#define END_OF_ROW "\033[0K\r\n"

namespace {

constexpr int kDefaultTopIntervalMs = 1000;
constexpr int kInterruptPollMs = 100;

struct Uptime {
    uint32_t total_seconds = static_cast<uint32_t>(daxo_get_uptime_ms() / 1000);
    uint32_t hours = total_seconds / 3600;
    uint32_t minutes = total_seconds / 60 % 60;
    uint32_t seconds = total_seconds % 60;
};

void print_threads(DaxoThreadList* threads) {
    const Uptime uptime;
    printf("Threads: %zu, ISR Time: %0.2f%%, Uptime: %" PRIu32 "h%" PRIu32 "m%" PRIu32
           "s" END_OF_ROW,
           daxo_thread_list_size(threads), daxo_thread_list_get_isr_time(threads) * 100,
           uptime.hours, uptime.minutes, uptime.seconds);
    printf("Heap: total %zu, free %zu, minimum %zu, max block %zu" END_OF_ROW END_OF_ROW,
           memmgr_get_total_heap(), memmgr_get_free_heap(), memmgr_get_minimum_free_heap(),
           memmgr_heap_get_max_free_block());
    printf("%-17s %-20s %-10s %5s %12s %6s %10s %7s %5s" END_OF_ROW, "AppID", "Name", "State",
           "Prio", "Stack start", "Stack", "Stack Min", "Heap", "%CPU");
    for (size_t i = 0; i < daxo_thread_list_size(threads); ++i) {
        const DaxoThreadListItem& item = *daxo_thread_list_get_at(threads, i);
        printf("%-17s %-20s %-10s %5d   0x%08" PRIx32 " %6" PRIu32 " %10" PRIu32
               " %7zu %5.1f" END_OF_ROW,
               item.app_id, item.name, item.state, item.priority, item.stack_address,
               item.stack_size, item.stack_min_free, item.heap, item.cpu);
    }
    printf("\033[0J");
    fflush(stdout);
}

/// False when interrupted. In steps, so that a long interval does not keep a dropped shell alive.
bool wait(PipeSide* pipe, int ms) {
    for (; ms > 0; ms -= kInterruptPollMs) {
        daxo_delay_tick(std::min(ms, kInterruptPollMs));
        if (cli_is_pipe_broken_or_is_etx_next_char(pipe)) return false;
    }
    return true;
}

}  // namespace

void cli_command_echo(PipeSide*, DaxoString* args, void*) {
    printf("%s\r\n", daxo_string_get_cstr(args));
}

void cli_command_uptime(PipeSide*, DaxoString*, void*) {
    const Uptime uptime;
    printf("Uptime: %02" PRIu32 "d %02" PRIu32 "h %02" PRIu32 "m %02" PRIu32 "s", uptime.hours / 24,
           uptime.hours % 24, uptime.minutes, uptime.seconds);
}

void cli_command_free(PipeSide*, DaxoString*, void*) {
    printf("Free heap size: %zu\r\n", memmgr_get_free_heap());
    printf("Total heap size: %zu\r\n", memmgr_get_total_heap());
    printf("Minimum heap size: %zu\r\n", memmgr_get_minimum_free_heap());
    printf("Maximum heap block: %zu\r\n", memmgr_heap_get_max_free_block());
    printf("Pool free: %zu\r\n", memmgr_pool_get_free());
    printf("Maximum pool block: %zu\r\n", memmgr_pool_get_max_block());
}

void cli_command_free_blocks(PipeSide*, DaxoString*, void*) {
    memmgr_heap_printf_free_blocks();
}

void cli_command_top(PipeSide* pipe, DaxoString* args, void*) {
    int interval_ms = kDefaultTopIntervalMs;
    args_read_int_and_trim(args, &interval_ms);

    const daxo::Owned<DaxoThreadList, daxo_thread_list_free> threads(daxo_thread_list_alloc());
    do {
        daxo_thread_enumerate(threads);
        if (interval_ms != 0) printf("\033[1;1H");
        print_threads(threads);
    } while (interval_ms > 0 && wait(pipe, interval_ms));
}
