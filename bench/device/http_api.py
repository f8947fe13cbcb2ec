"""The HTTP API under wrk, and an upload over Wi-Fi beside a stream into the iperf server."""

import re
import socket
import subprocess

from figure import Figure

SIZE = 4_000_000


def measure(start_device):
    device = start_device()
    device.join_wifi()
    device.usb.post("/api/access?mode=enabled")

    url = f"http://127.0.0.1:{device.usb.port}/api/version"
    report = subprocess.check_output(["wrk", "-t1", "-c1", "-d5", url], text=True)
    assert "Non-2xx" not in report and "Socket errors" not in report, report
    rate = float(re.search(r"Requests/sec:\s+(\S+)", report)[1])
    yield Figure("HTTP: GET /api/version over USB, wall time", rate, "requests/s", at_least=1000)

    start_ms = device.board["time_ms"]
    with socket.create_connection(("127.0.0.1", device.ports["wifi_iperf"])) as client:
        client.sendall(bytes(SIZE))
        client.shutdown(socket.SHUT_WR)
        client.recv(1)  # The server closes once it has everything.
    streamed_ms = device.board["time_ms"]
    assert device.wifi.post("/api/storage/write?path=/ext/bench", data=bytes(SIZE)).status == 200
    share = 100 * (streamed_ms - start_ms) / (device.board["time_ms"] - streamed_ms)
    yield Figure("HTTP: upload over Wi-Fi, of iperf's rate", share, "%", at_least=80)
