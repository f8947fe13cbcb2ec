"""A stream into the device's iperf server over Wi-Fi, timed by the device's clock."""

import socket

from figure import Figure

SIZE = 4_000_000

# Frames of 1024 bytes, ten bits each, hold 1019 bytes of payload.
LINK_BYTES_PER_SECOND = 11_250_000 / 10 * 1019 / 1024


def measure(start_device):
    device = start_device()
    device.join_wifi()
    with socket.create_connection(("127.0.0.1", device.ports["wifi_iperf"])) as client:
        start_ms = device.board["time_ms"]
        client.sendall(bytes(SIZE))  # A header of zeros asks only that the data be taken.
        client.shutdown(socket.SHUT_WR)
        client.recv(1)  # The server closes once it has everything.
        bytes_per_second = 1000 * SIZE / (device.board["time_ms"] - start_ms)
    yield Figure("Wi-Fi: iperf, device time", 8 * bytes_per_second / 1e6, "Mbit/s")
    share = 100 * bytes_per_second / LINK_BYTES_PER_SECOND
    yield Figure("Wi-Fi: iperf, of the link's payload limit", share, "%", at_least=70)
