/*
 * Runs a small Python server as a separate host process and talks to it through files in one
 * HostFolder. The constructor leaves the script and the response there and waits for the port
 * file, which url() then needs; requests() reads back what the script appends.
 */
#include "tests/unit/harness/canned_server.h"

namespace test {

namespace {

// Connections are served one at a time, so a delayed or held one keeps the next waiting. The alarm
// ends a script that no destructor has killed.
constexpr char kServer[] = R"(
import os, signal, socket, sys, time
signal.alarm(300)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
# print() writes the number and its newline apart, so a reader of a growing file could take the
# first digits for the port. A rename shows the whole number or nothing.
with open("port.new", "w") as port:
    port.write(str(server.getsockname()[1]))
os.rename("port.new", "port")
response = open("response", "rb").read()
while True:
    client, _ = server.accept()
    head = b""
    while b"\r\n\r\n" not in head:
        data = client.recv(4096)
        if not data:
            break
        head += data
    with open("requests", "ab") as requests:
        requests.write(head)
    try:
        time.sleep(float(sys.argv[2]))
        client.sendall(response)
        time.sleep(float(sys.argv[1]))
    except OSError:
        pass
    client.close()
)";

}  // namespace

CannedServer::CannedServer(std::string_view response, double hold_s, double delay_s) {
    folder_.write("response", response);
    folder_.write("server.py", kServer);
    folder_.write("requests", "");
    // The server's output is redirected because run() reads its pipe to the end, and a background
    // process that still held the pipe would keep run() from returning.
    folder_.run("/usr/bin/python3 server.py " + std::to_string(hold_s) + " " +
                std::to_string(delay_s) +
                " >/dev/null 2>log & echo $! >pid;"
                " timeout 60 sh -c 'until [ -e port ]; do sleep 0.01; done'");
    port_ = folder_.run("cat port");
}

CannedServer::~CannedServer() {
    // The server may have ended by itself; without `|| true` the failed kill would fail the case.
    folder_.run("kill $(cat pid) 2>/dev/null || true");
}

std::string CannedServer::url(std::string_view path) const {
    return "http://10.0.2.2:" + port_ + std::string{path};
}

std::string CannedServer::requests() const {
    return folder_.run("cat requests");
}

}  // namespace test
