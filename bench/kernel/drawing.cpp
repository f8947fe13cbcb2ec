/*
 * Measures the simulated time from sending an HTTP draw request to the LEDs showing its colour. A
 * client on the loopback address sends 40 requests over one connection to the device's own server,
 * and watches the matrix after each. The slowest is held to 40 ms.
 */
#include "applications/services/network/network.h"
#include "bench/kernel/figures.h"
#include "sim/device.h"

// After the host's <poll.h>, whose types it would otherwise declare itself.
#include <lwip/sockets.h>

namespace {

// The body is built first because the head has to announce its exact length, which tells the
// server where this request ends on a connection that carries more.
std::string request_to_fill(const std::string& color) {
    const std::string body = R"({"application_name":"bench","elements":[{"id":"a",)"
                             R"("type":"rectangle","width":72,"height":16,"border_color":")" +
                             color + R"("}]})";
    return "POST /api/display/draw HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(Drawing, ReachesTheLeds) {
    test::start_system();
    daxo_delay_ms(10'000);
    sim::Device& device = test::device();

    const NetworkThreadScope sockets;
    const int client = lwip_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = PP_HTONS(80);
    server.sin_addr.s_addr = PP_HTONL(INADDR_LOOPBACK);
    ASSERT_EQ(lwip_connect(client, reinterpret_cast<sockaddr*>(&server), sizeof(server)), 0);

    // Red and green by turns, at many phases of the GUI's tick.
    sim::Time longest{};
    for (uint32_t pause_ms = 100; pause_ms < 140; ++pause_ms) {
        // Even pauses ask for red, odd ones for green, so each request changes the picture.
        const size_t colour = pause_ms % 2;
        const std::string request = request_to_fill(colour == 0 ? "#FF0000FF" : "#00FF00FF");
        const sim::Time start = device.machine.clock.now();
        ASSERT_EQ(lwip_send(client, request.data(), request.size(), 0), ssize_t(request.size()));
        // The old colour must be gone as well, so a half-changed pixel does not count.
        ASSERT_TRUE(test::wait_until([&] {
            const auto& led = device.board.matrix.widths()[0];
            return led[colour] > 0 && led[1 - colour] == 0;
        }));
        longest = std::max(longest, device.machine.clock.now() - start);

        char reply[512];
        // Read after the time is taken, so the reply is not part of the figure.
        ASSERT_GT(lwip_recv(client, reply, sizeof(reply), 0), 0);
        daxo_delay_ms(pause_ms);
    }
    bench::report("HTTP: from a draw request to the LEDs, at worst", longest / 1.0ms, "ms",
                  bench::at_most(40));
}

}  // namespace
