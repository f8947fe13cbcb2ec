// The shell's "netstat": the IP stack's connections, or its pools.
#include <lwip/priv/tcp_priv.h>
#include <lwip/udp.h>

#include "applications/services/network/network.h"
#include "applications/services/network/pool_use.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

// Erases what a longer line of the previous refresh has left.
#define END_OF_ROW "\033[0K\r\n"

namespace {

constexpr uint32_t kRefreshMs = 1000;

constexpr char kHelp[] = "Usage: netstat [options]\r\n"
                         "Print network stack state.\r\n"
                         "Options:\r\n"
                         "  -c, --continuous    Continuous output mode (refresh every 1s)\r\n"
                         "  -s, --stats         Show lwIP buffer statistics\r\n"
                         "  -h, --help          Show this help message\r\n";

// Indexed by lwIP's tcp_state, so the order must stay that of the enum: 0 is CLOSED, 4 is
// ESTABLISHED and 10 is TIME-WAIT.
constexpr const char* kStateNames[] = {
    "CLOSED",     "LISTEN",     "SYN-SENT", "SYN-RECEIVED", "ESTABLISHED", "FIN-WAIT-1",
    "FIN-WAIT-2", "CLOSE-WAIT", "CLOSING",  "LAST-ACK",     "TIME-WAIT",
};

const char* state_name(size_t state) {
    return state < std::size(kStateNames) ? kStateNames[state] : "UNKNOWN";
}

/// "address:port", with a star for either that is not set.
struct Endpoint {
    // Callers pass the text of a temporary straight to a print call. That works because the
    // temporary lives until the end of the full expression; a pointer kept longer would dangle.
    Endpoint(const ip_addr_t& address, uint16_t port) {
        char host[IP4ADDR_STRLEN_MAX] = "*";
        if (!ip_addr_isany_val(address)) ipaddr_ntoa_r(&address, host, sizeof host);
        snprintf(text, sizeof text, port ? "%s:%hu" : "%s:*", host, port);
    }

    // Room for the longest pair, 21 characters, and its terminator.
    char text[sizeof "255.255.255.255:65535"];
};

uint32_t queued_bytes(const tcp_seg* segment) {
    uint32_t bytes = 0;
    // TCP_TCPLEN counts a SYN or a FIN as one byte, so a queue that holds nothing but a FIN shows
    // 1.
    for (; segment; segment = segment->next) bytes += TCP_TCPLEN(segment);
    return bytes;
}

// Needs the core lock, since it follows lists that the stack's thread changes. For a listener the
// receive column counts connections that wait to be accepted, not bytes. A closed pcb keeps the
// empty remote and both zeros.
void add_tcp_row(DaxoString* table, const tcp_pcb* pcb) {
    uint32_t receive_queue = 0;
    uint32_t send_queue = 0;
    Endpoint remote{ip_addr_any, 0};
    if (pcb->state == LISTEN) {
        // A listener is a shorter structure that only begins like the others.
        receive_queue = reinterpret_cast<const tcp_pcb_listen*>(pcb)->accepts_pending;
    } else if (pcb->state != CLOSED) {
        remote = {pcb->remote_ip, pcb->remote_port};
        // Bytes the stack still holds itself: segments that arrived out of order and, below, data
        // that the receive callback refused. What a reader has queued elsewhere is not included.
        receive_queue = queued_bytes(pcb->ooseq);
        if (pcb->refused_data) receive_queue += pcb->refused_data->tot_len;
        // Data not yet sent plus data sent but not acknowledged: 100 and 200 bytes show as 300.
        send_queue = queued_bytes(pcb->unsent) + queued_bytes(pcb->unacked);
    }
    daxo_string_cat_printf(table, "TCP    %-6" PRIu32 " %-6" PRIu32 " %-22s %-22s %s" END_OF_ROW,
                           receive_queue, send_queue, Endpoint(pcb->local_ip, pcb->local_port).text,
                           remote.text, state_name(pcb->state));
}

void build_connection_table(DaxoString* table) {
    daxo_string_printf(table, "%-6s %-6s %-6s %-22s %-22s %s" END_OF_ROW, "Proto", "Recv-Q",
                       "Send-Q", "Local Address", "Foreign Address", "State");
    // The array holds the addresses of lwIP's list heads, hence the dereference before each walk.
    for (tcp_pcb* const* list : tcp_pcb_lists) {
        for (const tcp_pcb* pcb = *list; pcb; pcb = pcb->next) add_tcp_row(table, pcb);
    }
    for (const udp_pcb* pcb = udp_pcbs; pcb; pcb = pcb->next) {
        daxo_string_cat_printf(table, "UDP    %-6d %-6d %-22s %-22s" END_OF_ROW, 0, 0,
                               Endpoint(pcb->local_ip, pcb->local_port).text,
                               Endpoint(pcb->remote_ip, pcb->remote_port).text);
    }
}

void build_pool_table(DaxoString* table) {
    // The widths here must match those of the rows below, or the columns drift apart.
    daxo_string_printf(table, "%-20s %6s %6s %9s %6s %6s" END_OF_ROW, "Pool", "Used", "Total",
                       "Watermark", "Errors", "%Util");
    for (const memp_desc* pool : memp_pools) {
        const stats_mem& stats = *pool->stats;
        daxo_string_cat_printf(
            table, "%-20s %6" PRIu32 " %6" PRIu32 " %9" PRIu32 " %6hu %6" PRIu32 END_OF_ROW,
            pool->desc, stats.used, stats.avail, stats.max, stats.err, pool_use_percent(stats));
    }
}

using TableBuilder = void (*)(DaxoString* table);

// Printing may wait for the stack, so it comes after the lock.
void print_table(TableBuilder build) {
    const daxo::String table;
    {
        // Held only while the table is built. The text is a copy, so it stays valid after the
        // stack moves on and frees a pcb.
        const NetworkCoreLock lock;
        build(table);
    }
    printf("%s", table.c_str());
}

}  // namespace

void netstat_cli_command_entry(PipeSide* pipe, DaxoString* args, void*) {
    TableBuilder build = build_connection_table;
    bool continuous = false;

    const daxo::String word;
    while (args_read_string_and_trim(args, word)) {
        const std::string_view option = word.view();
        if (option == "-c" || option == "--continuous") {
            continuous = true;
        } else if (option == "-s" || option == "--stats") {
            build = build_pool_table;
        } else {
            // An unknown word ends the command even after valid options: "-c foo" prints the
            // message and the help, but no table.
            if (option != "-h" && option != "--help") {
                printf("Unknown argument: %s\r\n", word.c_str());
            }
            printf("%s", kHelp);
            return;
        }
    }

    // The network service creates this record only after the stack has started, so the lists and
    // pools are ready from here on. The help above returns without needing it.
    const daxo::Record<Network> running{RECORD_NETWORK};
    if (!continuous) return print_table(build);
    // Checked once a round, so Ctrl-C or a closed pipe may take about a second to be noticed.
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
        // Moves the cursor home without clearing, so the new table overwrites the old one in
        // place.
        printf("\033[1;1H");
        print_table(build);
        // Erases the rows left below when this table is shorter than the last.
        printf("\033[0J");
        fflush(stdout);
        daxo_delay_ms(kRefreshMs);
    }
}
