#include "applications/services/cli_socket/client.h"

#include <lwip/tcpip.h>

#include <atomic>

#include "applications/services/cli_socket/banners.h"
#include "applications/services/cli_socket/connection.h"
#include "applications/services/network/netstat.h"
#include "lib/cli/shell.h"

namespace {

constexpr char kTag[] = "CliSocketClient";
constexpr uint32_t kStackSize = 2048;
constexpr size_t kPipeCapacity = 8192;

/// What a client takes at once: its pipe and two threads.
constexpr size_t kClientHeap = 28 * 1024;
/// What each client may take later, for a command.
constexpr size_t kCommandHeap = 12 * 1024;

std::atomic<size_t> client_count;

/// Made on the IP stack's thread; runs and ends on its own.
class CliSocketClient : daxo::Pinned {
public:
    CliSocketClient(tcp_pcb* socket, CliRegistry* registry, CliSeat seat)
        : seat_(std::move(seat)),
          connection_(socket, pipe_.alices_side),
          shell_(cli_shell_alloc(cli_main_motd, nullptr, pipe_.bobs_side, registry, nullptr)) {
        ++client_count;
    }

    ~CliSocketClient() {
        // A shell that was left running sees its pipe break, and ends.
        pipe_free(pipe_.alices_side);
        cli_shell_join(shell_);
        --client_count;
    }

    int32_t run();

private:
    void serve();
    void refuse() { connection_.close(cli_overload_banner()); }
    void hang_up() { connection_.close(); }
    void log_stopped() { DAXO_LOG_D(kTag, "Stopped for %s", connection_.peer_if_connected()); }

    void on_output(PipeSide*) { on_stack<&CliConnection::send_output>(); }
    void on_shell_exit(PipeSide*) { on_stack<&CliConnection::finish>(); }
    void on_room(PipeSide*) {
        if (connection_.has_pending_input()) on_stack<&CliConnection::deliver_input>();
    }

    template <auto Job>
    void on_stack() {
        cli_socket_run_on_stack(daxo::bind<Job>(&connection_));
    }

    CliSeat seat_;  // Given back last.
    PipeSideBundle pipe_ = pipe_alloc(kPipeCapacity, 1);
    CliConnection connection_;
    daxo::Owned<CliShell, cli_shell_free> shell_;
};

int32_t CliSocketClient::run() {
    if (netstat_is_overloaded(NetstatLogOnOverload)) {
        cli_socket_run_on_stack(daxo::bind<&CliSocketClient::refuse>(this));
        pipe_free(pipe_.bobs_side);
    } else {
        serve();
        cli_socket_run_on_stack(daxo::bind<&CliSocketClient::hang_up>(this));
    }
    delete this;
    return 0;
}

void CliSocketClient::serve() {
    daxo::EventLoop loop;
    const auto stop = [](DaxoEventLoopObject*, void* context) {
        static_cast<daxo::EventLoop*>(context)->stop();
    };
    daxo_event_loop_subscribe_semaphore(loop, connection_.ended(), DaxoEventLoopEventIn, stop,
                                        &loop);

    PipeSide* pipe = pipe_.alices_side;
    constexpr auto kEdge = DaxoEventLoopEventFlagEdge;
    pipe_attach_to_event_loop(pipe, loop);
    pipe_set_callback_context(pipe, this);
    pipe_set_data_arrived_callback(pipe, daxo::thunk<&CliSocketClient::on_output>, kEdge);
    pipe_set_space_freed_callback(pipe, daxo::thunk<&CliSocketClient::on_room>, kEdge);
    pipe_set_broken_callback(pipe, daxo::thunk<&CliSocketClient::on_shell_exit>, kEdge);
    cli_shell_free_pipe_on_exit(shell_);
    cli_shell_start(shell_);

    DAXO_LOG_D(kTag, "Started for %s", connection_.peer());
    loop.run();
    // Whether the socket is still there, only the stack's thread can tell.
    cli_socket_run_on_stack(daxo::bind<&CliSocketClient::log_stopped>(this));

    pipe_detach_from_event_loop(pipe);
    daxo_event_loop_unsubscribe(loop, connection_.ended());
}

}  // namespace

err_t cli_socket_client_start(tcp_pcb* socket, CliRegistry* registry, CliSeat seat) {
    if (!memmgr_can_allocate(kClientHeap + (client_count + 1) * kCommandHeap)) {
        return cli_socket_close(socket, cli_overload_banner());
    }
    daxo::start_detached("CliSocketClient", kStackSize, daxo::thunk<&CliSocketClient::run>,
                         new CliSocketClient(socket, registry, std::move(seat)));
    return ERR_OK;
}

void cli_socket_run_on_stack(daxo::Callback<void()> job) {
    struct Request {
        void run() {
            job();
            done.send();
        }

        daxo::Callback<void()> job;
        daxo::Reply<> done;
    } request{job};

    // The stack's pool of messages can be empty for a moment.
    while (tcpip_callback(daxo::thunk<&Request::run>, &request) != ERR_OK) daxo_delay_tick(1);
    request.done.wait();
}
