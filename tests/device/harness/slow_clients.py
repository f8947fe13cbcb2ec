"""Clients that hold the device's connections with requests that never come whole."""

import socket
import threading
from concurrent.futures import ThreadPoolExecutor, wait

from harness.http import HttpClient

PROBES = 20
TRICKLE_S = 0.25
STEP_MS = 5
STEP_WAIT_S = 0.02  # For the client to take an answer that has come.


class SlowClients:
    """Keeps `count` connections to `target` (a port of 127.0.0.1, or an address and port) busy
    with requests that never come whole: each sends `first` once connected and then a byte at
    every turn, and one that the device dropped is opened again. Their source addresses take
    turns among `sources`."""

    def __init__(self, target, count: int, first: bytes, then: bytes, sources=("127.0.0.1",)):
        self.target = ("127.0.0.1", target) if isinstance(target, int) else target
        self.count, self.first, self.then, self.sources = count, first, then, sources
        self._opened = 0
        self._stop = threading.Event()
        self._clients: list[tuple[socket.socket, int | None]] = []
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _open(self) -> tuple[socket.socket, int | None]:
        """Without waiting for the connection: a device that drops the SYN makes the peer retry."""
        client = socket.socket()
        client.setblocking(False)
        client.bind((self.sources[self._opened % len(self.sources)], 0))
        self._opened += 1
        client.connect_ex(self.target)
        return client, None

    def _turn(self, client: socket.socket, sent: int | None) -> tuple[socket.socket, int | None]:
        try:
            if sent is None:
                client.sendall(self.first)
                return client, 0
            client.send(self.then[sent % len(self.then) :][:1])
            return client, sent + 1
        except BlockingIOError:  # Not connected yet.
            return client, sent
        except OSError:  # The device dropped it.
            client.close()
            return self._open()

    def _run(self) -> None:
        while not self._stop.wait(TRICKLE_S):
            for at, client in enumerate(self._clients):
                self._clients[at] = self._turn(*client)

    def __enter__(self):
        self._clients = [self._turn(*self._open()) for _ in range(self.count)]
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()
        for client, _ in self._clients:
            client.close()


def slow_heads(target, count: int, **options) -> SlowClients:
    return SlowClients(target, count, b"GET /api/status HTTP/1.1\r\n", b"X-Slow: yes\r\n", **options)


def slow_bodies(target, count: int, **options) -> SlowClients:
    head = b"POST /api/name HTTP/1.1\r\nContent-Length: 100000\r\n\r\n"
    return SlowClients(target, count, head + b'{"name":"', b"a", **options)


def answer_ms(device, client: HttpClient) -> int:
    """Device time from a request to its answer, to within a step. The clock is stepped meanwhile,
    so that a busy host, which a clock that follows real time would count, counts for nothing."""
    device.set_board(paused=True)
    try:
        with ThreadPoolExecutor(1) as pool:
            reply = pool.submit(client.get, "/api/version")
            start_ms = device.board["time_ms"]
            while not reply.done():
                device.advance(STEP_MS)
                wait([reply], STEP_WAIT_S)
            assert reply.result().status in (200, 403)
            return device.board["time_ms"] - start_ms
    finally:
        device.set_board(paused=False)


def worst_answer_ms(device, client: HttpClient) -> int:
    """Of requests one after the other."""
    return max(answer_ms(device, client) for _ in range(PROBES))
