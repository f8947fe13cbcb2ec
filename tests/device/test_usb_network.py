"""The USB network, from the computer's side."""

import socket

from harness.device import wait_for
from harness.http import PATIENCE_S
from harness.namespace import run

# iperf's header, asking for nothing but that the data be taken.
IPERF_STREAM = bytes(24) + b"0123456789" * 10_000


def wait_for_link(device, state="up"):
    device.advance_until(lambda: device.board["usb_link"] == state)


def connect(device) -> socket.socket:
    return socket.create_connection(("127.0.0.1", device.ports["usb_iperf"]), PATIENCE_S)


def finish_stream(client: socket.socket) -> None:
    """The server closes in good order only after it has taken everything."""
    client.sendall(IPERF_STREAM)
    client.shutdown(socket.SHUT_WR)
    assert client.recv(1) == b""
    client.close()


def test_real_clients_get_three_leases_and_run_iperf(namespace, start_device):
    namespace.add_tap("usb0")
    device = start_device("--usb-tap", "usb0")
    wait_for_link(device)

    leases = [namespace.lease("usb0", f"02:00:00:00:01:0{n}") for n in (1, 2, 3)]
    assert [lease["ip"] for lease in leases] == ["10.0.4.21", "10.0.4.22", "10.0.4.23"]
    told = {key: leases[0].get(key) for key in ("serverid", "subnet", "lease", "domain", "router")}
    assert list(told.values()) == ["10.0.4.20", "255.255.255.0", "86400", "usb", None]
    assert namespace.lease("usb0", "02:00:00:00:01:04", tries=1) is None
    assert namespace.lease("usb0", "02:00:00:00:01:02")["ip"] == "10.0.4.22"

    namespace.ip("address add 10.0.4.22/24 dev usb0")
    assert "4.00 MBytes" in run("iperf", "-c", "10.0.4.20", "-n", "4M")

    device.set_board(usb=False)
    device.expect_log("Suspended")
    device.set_board(usb=True)
    wait_for_link(device)
    assert namespace.lease("usb0", "02:00:00:00:01:04")["ip"] == "10.0.4.21"


def test_forwarded_ports_outlive_the_link(device):
    interruptions = [
        (lambda: device.set_board(usb=False), lambda: device.set_board(usb=True)),
        (lambda: device.set_board(usb_asleep=True), lambda: device.set_board(usb_asleep=False)),
        (device.reset, lambda: None),
    ]
    for interrupt, restore in interruptions:
        wait_for(lambda: device.board["usb_link"] == "up", "the link")
        interrupt()
        early_client = connect(device)
        restore()
        finish_stream(early_client)
    assert "Resumed" in device.console


def test_a_computer_may_reconnect_from_the_port_of_a_connection_that_the_device_closed(device):
    """The device waits after closing, but a new connection from that port ends the wait."""
    port = 0
    for _ in range(2):
        with socket.socket() as client:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            client.bind(("127.0.0.1", port))
            port = client.getsockname()[1]
            client.settimeout(PATIENCE_S)
            client.connect(("127.0.0.1", device.ports["usb_http"]))
            client.sendall(b"GET /api/status HTTP/1.1\r\nConnection: close\r\n\r\n")
            with client.makefile("rb") as reply:
                assert reply.readline().startswith(b"HTTP/1.1 200 ")
                reply.read()
