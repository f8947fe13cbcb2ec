#include "applications/services/input/input.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr uint32_t kDumpQueueSize = 8;
constexpr daxo::Milliseconds kInterruptCheckInterval = 100ms;
constexpr uint8_t kSourceShell = 1;

void print_usage() {
    printf("Usage: input <command>\r\n"
           "Commands:\r\n"
           "\tdump - Dumps incoming input events\r\n"
           "\tsend <key> <type> - Inject input\r\n");
}

/// Takes the next word off `args`, and returns the value below `end` that has it as its name.
template <typename Enum>
std::optional<Enum> take_named(DaxoString* args, Enum end, const char* (*name_of)(Enum)) {
    const daxo::String word;
    if (!args_read_string_and_trim(args, word)) return {};
    for (uint8_t value = 0; value < end; ++value) {
        if (word.view() == name_of(Enum{value})) return Enum{value};
    }
    return {};
}

void dump(PipeSide* pipe, DaxoString*) {
    using Events = daxo::Queue<InputEvent>;
    // A client that does not read loses events; waiting for it would hold up all input.
    const auto offer = [](const InputEvent& event, void* events) {
        static_cast<Events*>(events)->put(event, 0ms);
    };

    Events events{kDumpQueueSize};
    const daxo::Record<DaxoPubSub> channel{RECORD_INPUT_EVENTS};
    const daxo::Subscription<InputEvent> subscription{channel.get(), {offer, &events}};

    printf("Press CTRL+C to stop\r\n");
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
        if (const auto event = events.take(kInterruptCheckInterval)) {
            printf("key: %s type: %s\r\n", input_get_key_name(event->key),
                   input_get_type_name(event->type));
            fflush(stdout);
        }
    }
}

void send(PipeSide*, DaxoString* args) {
    const auto key = take_named(args, InputKeyMAX, input_get_key_name);
    const auto type = take_named(args, InputTypeMAX, input_get_type_name);
    if (!key || !type) return print_usage();

    const InputEvent event{*key, *type, kSourceShell, 0};
    daxo::publish(daxo::Record<DaxoPubSub>{RECORD_INPUT_EVENTS}, event);
}

struct Subcommand {
    const char* name;
    void (*run)(PipeSide* pipe, DaxoString* args);
};

constexpr Subcommand kSubcommands[] = {{"dump", dump}, {"send", send}};

}  // namespace

void input_cli_command(PipeSide* pipe, DaxoString* args, void*) {
    const Subcommand* subcommand = cli_take_subcommand(args, kSubcommands);
    if (!subcommand) return print_usage();
    subcommand->run(pipe, args);
}
