"""A storm of bad input on every port leaves the device with the threads and heap it had."""

import random
import socket
import struct
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest
from harness.http import PATIENCE_S
from harness.shell import Shell, back_to, comes_back, settled

STORM_S = 60
CLIENTS_PER_PORT = 4
SHELL_SEND = 100_000
RESET = struct.pack("ii", 1, 0)
# The web server keeps a connection that has been sent nothing this long, from when it took it.
HEAD_TIME_S = 10

# What a shell line can be made of: junk words, telnet commands, escape sequences, editing keys
# and lines far past the editor's limit. Nothing here spells a command.
SHELL_PIECES = [
    b"zq",
    b"xv ",
    b"\xff\xf4",
    b"\xff\xfd\x01",
    b"\xff",
    b"\x1b[A",
    b"\x1b[3~",
    b"\x1b[",
    b"\x1b[99999;99999H",
    b"\t",
    b"\x7f",
    b"\x17",
    b"\x00",
    b"\x03",
    b"\r",
    b"\r\n",
    b"q" * 3000,
]
HTTP_PIECES = [
    b"GET / HTTP/1.1\r\n",
    b"POST /api/v1/files?path=/ext/x HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n",
    b"X-Junk: " + b"j" * 5000 + b"\r\n",
    b"\x16\x03\x01\x02\x00\x01",  # a TLS hello on a plain port
    b"GET /api/v1/ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n",
    b"\r\n",
    b"\x00\xff" * 500,
]


def bad_input(rng: random.Random, pieces: list[bytes], size: int) -> bytes:
    out = bytearray()
    while len(out) < size:
        out += rng.choice(pieces)
    return bytes(out[:size])


def storm_client(port: int, pieces: list[bytes], size: int, greets: bool, seed: int, stop):
    """Connects, sends bad input as fast as the device takes it, and hangs up, closing or
    resetting by turns, until `stop`. A client waits for the device's first word, its greeting
    or its answer, as a client on a real network would be held in connect() until the device
    takes its call."""
    rng = random.Random(seed)
    while not stop.is_set():
        try:
            with socket.create_connection(("127.0.0.1", port), PATIENCE_S) as client:
                client.settimeout(0.5)
                if rng.random() < 0.5:
                    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, RESET)
                try:
                    if greets:
                        client.recv(1)
                    client.sendall(bad_input(rng, pieces, rng.randrange(size // 10, size)))
                    if not greets:
                        client.recv(1)
                except (TimeoutError, OSError):
                    pass  # a full window, or the device closed it
        except OSError:
            pass  # refused while the device is short of connections


@pytest.fixture
def wifi_shell(online):
    with Shell(online) as shell:
        shell.run("sysctl cli_wifi_enabled 1")
    return online


def test_a_storm_on_every_port_leaves_nothing_behind(wifi_shell):
    device = wifi_shell
    # The readings take a shell before the storm and another after it. One left idle through the
    # storm would be ended: its keep-alive probes are answered, but the answers find the device's
    # buffers full and are dropped, as they would be on the board.
    with Shell(device) as shell:
        # Each port once, so that what a first connection sets up for good is there both times.
        for port in ("usb_shell", "wifi_shell"):
            Shell(device, port).close()
        for client in (device.usb, device.wifi):
            client.request("GET", "/")
        threads, free = settled(device, shell)
    stop = threading.Event()
    ports = [
        (device.ports["usb_shell"], SHELL_PIECES, SHELL_SEND, True),
        (device.ports["wifi_shell"], SHELL_PIECES, SHELL_SEND, True),
        (device.ports["usb_http"], HTTP_PIECES, 20_000, False),
        (device.ports["wifi_http"], HTTP_PIECES, 20_000, False),
    ]
    with ThreadPoolExecutor(len(ports) * CLIENTS_PER_PORT) as pool:
        clients = [
            pool.submit(storm_client, *port, seed, stop)
            for seed, port in enumerate(ports * CLIENTS_PER_PORT)
        ]
        stop.wait(STORM_S)
        stop.set()
        for client in clients:
            client.result()
    with shell_once_taken(device, limit_s=10) as shell:
        # The device takes the calls that the storm left waiting only as it drains them, so the
        # last may be taken after the storm, with a shell, and kept for its head time from then;
        # those that it closes towards clients gone wait for the stack's retransmissions.
        back_to(device, shell, threads, free, limit_s=2 * HEAD_TIME_S)


def shell_once_taken(device, limit_s: int) -> Shell:
    """A shell, once the device takes one again within `limit_s` of device time: right after a
    storm its network stack may still be draining, and it refuses with a banner."""
    for _ in range(limit_s):
        try:
            return Shell(device)
        except ConnectionError:
            device.advance(1000)
    return Shell(device)


def test_a_client_reset_while_the_device_holds_its_window_shut_ends_its_session(device, shell):
    with comes_back(device, shell, limit_s=2):
        for _ in range(3):
            client = Shell(device)
            client.start("top")  # reads no input, so the window closes
            client.read_until(b"%CPU")
            client.socket.setblocking(False)
            try:
                while True:
                    client.send(b"zq" * 2000)
            except BlockingIOError:
                pass
            client.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, RESET)
            client.close()
