#include "lib/cli/shell.h"

#include <memory>

#include "applications/services/loader/loader.h"
#include "lib/cli/command.h"
#include "lib/cli/shell_completions.h"
#include "lib/config/product.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "CliShell";
constexpr uint32_t kStackSize = 4096;
constexpr uint32_t kWaitingNotifications = 4;

/// An escape sequence's bytes come closer together than this.
constexpr auto kEscapeTimeout = 10ms;

/// Most clients end a line with CR LF, and telnet may send CR NUL: the second byte is no input.
bool ends_line_after_cr(uint8_t c) {
    return c == CliKeyLF || c == '\0';
}

}  // namespace

struct CliShell {
    ~CliShell() {
        while (const auto text = notifications.take(0ms)) daxo_string_free(*text);
    }

    void run();

    CliShellMotd motd;
    void* callback_context;
    PipeSide* pipe;
    CliRegistry* registry;
    const char* prompt = nullptr;
    bool free_pipe_on_exit = false;
    daxo::Queue<DaxoString*> notifications{kWaitingNotifications};
    daxo::Thread thread{"CliShell", kStackSize, daxo::bind<&CliShell::run>(this)};
};

namespace {

/// One run of a command on a thread of its own.
struct CommandRun {
    void run() {
        if (!(command.flags & CliCommandFlagDontAttachStdio)) pipe_install_as_stdio(pipe);
        command.execute_callback(pipe, args, command.context);
        fflush(stdout);
    }

    const CliRegistryCommand& command;
    PipeSide* pipe;
    DaxoString* args;
};

/// What a shell has while its thread runs.
class Session : daxo::Pinned {
public:
    explicit Session(CliShell& shell);
    ~Session();

    void run();

private:
    void take_pipe();
    void release_pipe();

    void on_data(PipeSide*);
    void on_broken(PipeSide*);
    void on_escape_timeout() { on_key(cli_ansi_parser_feed_timeout(parser_)); }
    void on_key(CliAnsiParserResult parsed);
    void on_notification(DaxoEventLoopObject*);

    void execute(const char* line);
    void execute_exclusively(const char* name, const CliRegistryCommand& command, DaxoString* args);
    void call(const char* name, const CliRegistryCommand& command, DaxoString* args);

    void help(PipeSide*, DaxoString*);
    void exit(PipeSide*, DaxoString*);

    CliShell& shell_;
    daxo::Owned<CliRegistry, cli_registry_free> builtins_{cli_registry_alloc()};
    CliRegistry* const registries_[2] = {shell_.registry, builtins_};
    CliShellLine line_{shell_.prompt, daxo::bind<&Session::execute>(this)};
    CliShellCompletions completions_{registries_, line_};
    daxo::Owned<CliAnsiParser, cli_ansi_parser_free> parser_{cli_ansi_parser_alloc()};
    daxo::EventLoop loop_;
    daxo::LoopTimer escape_timer_{loop_, daxo::bind<&Session::on_escape_timeout>(this)};
    /// A CR came last, and what follows it has not yet.
    bool line_end_open_ = false;
};

Session::Session(CliShell& shell) : shell_(shell) {
    const auto add = [this](const char* name, CliCommandExecuteCallback callback) {
        cli_registry_add_command(builtins_, name, CliCommandFlagUseShellThread, callback, this);
    };
    add("help", daxo::thunk<&Session::help>);
    add("?", daxo::thunk<&Session::help>);
    add("exit", daxo::thunk<&Session::exit>);

    daxo_event_loop_subscribe_message_queue(loop_, shell_.notifications, DaxoEventLoopEventIn,
                                            daxo::thunk<&Session::on_notification>, this);
    take_pipe();
}

Session::~Session() {
    release_pipe();
    daxo_event_loop_unsubscribe(loop_, shell_.notifications.get());
}

void Session::run() {
    DAXO_LOG_D(kTag, "Started");
    shell_.motd(shell_.callback_context);
    line_.prompt();
    fflush(stdout);
    loop_.run();
    DAXO_LOG_D(kTag, "Stopped");
}

void Session::take_pipe() {
    PipeSide* pipe = shell_.pipe;
    pipe_install_as_stdio(pipe);
    pipe_attach_to_event_loop(pipe, loop_);
    pipe_set_callback_context(pipe, this);
    pipe_set_data_arrived_callback(pipe, daxo::thunk<&Session::on_data>, {});
    pipe_set_broken_callback(pipe, daxo::thunk<&Session::on_broken>, {});
}

void Session::release_pipe() {
    pipe_detach_from_event_loop(shell_.pipe);
    daxo_thread_set_stdout_callback(nullptr, nullptr);
    daxo_thread_set_stdin_callback(nullptr, nullptr);
}

void Session::on_data(PipeSide* pipe) {
    escape_timer_.start(kEscapeTimeout);
    const auto c = cli_read_char(pipe);
    if (!c) return;
    if (std::exchange(line_end_open_, false) && ends_line_after_cr(*c)) return;
    // Taken before the line runs, or the command would read it as its first byte of input.
    if (*c == CliKeyCR) {
        const auto next = pipe_peek(pipe);
        if (next && ends_line_after_cr(*next)) cli_read_char(pipe);
        line_end_open_ = !next;
    }
    on_key(cli_ansi_parser_feed(parser_, *c));
}

void Session::on_broken(PipeSide* pipe) {
    if (pipe_bytes_available(pipe) == 0) loop_.stop();
}

void Session::on_key(CliAnsiParserResult parsed) {
    if (!parsed.is_done || parsed.result.key == CliKeyUnrecognized) return;
    if (!completions_.handle(parsed.result)) line_.handle(parsed.result);
    fflush(stdout);
}

void Session::on_notification(DaxoEventLoopObject*) {
    const daxo::String text(*shell_.notifications.take());
    const char* source = shell_.prompt ? shell_.prompt : "notification";

    printf("\033[1G");
    for (std::string_view rest = text.view(); !rest.empty();) {
        const std::string_view row = rest.substr(0, rest.find("\r\n"));
        printf("\033[96m[%s]" ANSI_RESET " %.*s" ANSI_RESET "\033[0K\r\n", source,
               static_cast<int>(row.size()), row.data());
        rest.remove_prefix(std::min(row.size() + 2, rest.size()));
    }
    line_.full_rerender();
    completions_.full_rerender();
    fflush(stdout);
}

void Session::execute(const char* line) {
    const daxo::String args(line);
    const daxo::String name;
    daxo_string_set_n(name, args, 0, args_get_first_word_length(args));
    daxo_string_right(args, daxo_string_size(name) + 1);

    CliRegistryCommand command;
    if (!cli_registry_get_command(shell_.registry, name, &command) &&
        !cli_registry_get_command(builtins_, name, &command)) {
        printf(ANSI_RED "could not find command `%s`, try `help`" ANSI_RESET, name.c_str());
        return;
    }
    if (!(command.flags & CliCommandFlagParallelUnsafe)) {
        return execute_exclusively(name.c_str(), command, args);
    }

    const daxo::Record<Loader> loader{RECORD_LOADER};
    if (!loader_lock(loader)) {
        printf(ANSI_RED "this command cannot be run while an application is open" ANSI_RESET);
        return;
    }
    execute_exclusively(name.c_str(), command, args);
    loader_unlock(loader);
}

void Session::execute_exclusively(const char* name, const CliRegistryCommand& command,
                                  DaxoString* args) {
    if (!command.run_semaphore) return call(name, command, args);
    if (daxo_semaphore_acquire(command.run_semaphore, 0) != DaxoStatusOk) {
        printf(ANSI_RED "command `%s` can only be run once, try closing other instances of the CLI "
                        "shell" ANSI_RESET,
               name);
        return;
    }
    call(name, command, args);
    daxo_semaphore_release(command.run_semaphore);
}

void Session::call(const char* name, const CliRegistryCommand& command, DaxoString* args) {
    if (command.flags & CliCommandFlagUseShellThread) {
        return command.execute_callback(shell_.pipe, args, command.context);
    }
    release_pipe();
    CommandRun run{command, shell_.pipe, args};
    daxo::Thread thread(name, command.stack_depth, daxo::bind<&CommandRun::run>(&run));
    thread.start();
    thread.join();
    take_pipe();
}

void Session::help(PipeSide*, DaxoString*) {
    printf("Available commands:\r\n" ANSI_GREEN);
    size_t count = 0;
    for (const std::string& name : cli_command_names(registries_)) {
        printf("%-*s", kCliNameWidth, name.c_str());
        if (++count % kCliNameColumns == 0) printf("\r\n");
    }
    printf(ANSI_RESET "\r\nFind out more: %s", product::kManualAddress);
}

void Session::exit(PipeSide*, DaxoString*) {
    line_.set_about_to_exit();
    loop_.stop();
}

void check_stopped(CliShell* shell) {
    daxo_check(shell && daxo_thread_get_state(shell->thread) == DaxoThreadStateStopped);
}

}  // namespace

void CliShell::run() {
    if (pipe_state(pipe) == PipeStateOpen) std::make_unique<Session>(*this)->run();
    if (free_pipe_on_exit) pipe_free(pipe);
}

CliShell* cli_shell_alloc(CliShellMotd motd, void* context, PipeSide* pipe, CliRegistry* registry,
                          const CliCommandExternalConfig*) {
    daxo_check(motd && pipe && registry);
    return new CliShell{motd, context, pipe, registry};
}

void cli_shell_free(CliShell* shell) {
    check_stopped(shell);
    delete shell;
}

void cli_shell_set_prompt(CliShell* shell, const char* prompt) {
    check_stopped(shell);
    shell->prompt = prompt;
}

void cli_shell_free_pipe_on_exit(CliShell* shell) {
    check_stopped(shell);
    shell->free_pipe_on_exit = true;
}

const char* cli_shell_get_prompt(CliShell* shell) {
    daxo_check(shell);
    return shell->prompt;
}

void cli_shell_start(CliShell* shell) {
    daxo_check(shell);
    shell->thread.start();
}

void cli_shell_join(CliShell* shell) {
    daxo_check(shell);
    shell->thread.join();
}

void cli_shell_notification_print(CliShell* shell, DaxoString* text) {
    daxo_check(shell && text);
    // A stopped shell reads its queue no more; a copy would only wait there to be freed with it.
    const DaxoThreadState state = daxo_thread_get_state(shell->thread);
    if (state != DaxoThreadStateStarting && state != DaxoThreadStateRunning) return;
    DaxoString* copy = daxo_string_alloc_set(text);
    if (!shell->notifications.put(copy, 0ms)) daxo_string_free(copy);
}
