#include <algorithm>

#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr uint32_t kInterruptPollMs = 100;

constexpr char kLevels[] =
    "<log> — start logging using the current level from the system settings\r\n"
    "<log error> — only critical errors and other important messages\r\n"
    "<log warn> — non-critical errors and warnings including <log error>\r\n"
    "<log info> — non-critical information including <log warn>\r\n"
    "<log default> — the default system log level (equivalent to <log info>)\r\n"
    "<log debug> — debug information including <log info> (may impact system performance)\r\n"
    "<log trace> — system traces including <log debug> (may impact system performance)\r\n";

// Every thread that logs waits for this, the IP stack's too, so it must not wait for the peer.
void send_what_fits(const uint8_t* data, size_t size, void* context) {
    auto* pipe = static_cast<PipeSide*>(context);
    pipe_send(pipe, data, std::min(size, pipe_spaces_available(pipe)));
}

}  // namespace

void cli_command_log(PipeSide* pipe, DaxoString* args, void*) {
    const DaxoLogLevel previous = daxo_log_get_level();
    const bool has_level = !daxo_string_empty(args);
    if (has_level) {
        DaxoLogLevel level;
        if (!daxo_log_level_from_string(daxo_string_get_cstr(args), &level)) {
            printf("%s", kLevels);
            return;
        }
        daxo_log_set_level(level);
    }

    // A pipe takes one writer at a time, so all is said before the handler comes.
    const char* name = "";
    daxo_log_level_to_string(daxo_log_get_level(), &name);
    printf("Current log level: %s\r\n", name);
    printf("Use <log ?> to list available log levels\r\nPress CTRL+C to stop...\r\n");

    const DaxoLogHandler handler{send_what_fits, pipe};
    daxo_log_add_handler(handler);
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) daxo_delay_ms(kInterruptPollMs);
    daxo_log_remove_handler(handler);
    if (has_level) daxo_log_set_level(previous);
}
