#include "applications/services/cli_socket/banners.h"
#include "applications/services/cli_socket/client.h"
#include "applications/services/cli_socket/connection.h"
#include "applications/services/network/network.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "CliSocketServer";
constexpr uint16_t kPort = 23;
constexpr uint8_t kBacklog = 32;

bool comes_over_wifi(const tcp_pcb* socket) {
    const netif* wifi = network_find_netif(NetworkNetifWifi);
    return wifi && ip_addr_eq(&socket->local_ip, netif_ip_addr4(wifi));
}

err_t on_accept(void* registry, tcp_pcb* socket, err_t error) {
    if (error != ERR_OK) {
        DAXO_LOG_E(kTag, "Error accepting connection: %d", error);
        return error;
    }
    const char* address = ipaddr_ntoa(&socket->remote_ip);
    if (comes_over_wifi(socket) && !sysctl_get_cli_wifi_enabled()) {
        DAXO_LOG_I(kTag, "Rejected WiFi CLI from %s:%d (disabled by sysctl)", address,
                   socket->remote_port);
        return ERR_CONN;  // On any error the stack resets the connection.
    }
    CliSeat seat = CliSeat::take(socket);
    if (!seat) return cli_socket_close(socket, cli_overload_banner());
    DAXO_LOG_I(kTag, "Accepted %s:%d", address, socket->remote_port);
    return cli_socket_client_start(socket, static_cast<CliRegistry*>(registry), std::move(seat));
}

void start_listening(void* registry) {
    tcp_pcb* socket = tcp_new();
    daxo_check(socket && tcp_bind(socket, IP_ANY_TYPE, kPort) == ERR_OK);
    socket = tcp_listen_with_backlog(socket, kBacklog);
    daxo_check(socket);
    tcp_arg(socket, registry);
    tcp_accept(socket, on_accept);
    DAXO_LOG_I(kTag, "Started");
}

}  // namespace

void cli_socket_on_system_start() {
    const daxo::Record<Network> network(RECORD_NETWORK);
    // The server keeps the registry open for good.
    cli_socket_run_on_stack({start_listening, daxo_record_open(RECORD_CLI)});
}
