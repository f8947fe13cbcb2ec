"""A client of the device's TCP shell."""

import re
import socket
from contextlib import contextmanager

from harness.device import COLOURS
from harness.http import PATIENCE_S

PROMPT = b"\r\n>: "
# By then every service has started the threads that it keeps.
SERVICES_STARTED_S = 3


class Shell:
    """Connects and reads up to the first prompt. The device's clock must follow real time."""

    def __init__(self, device, port: str = "usb_shell"):
        self.socket = socket.create_connection(("127.0.0.1", device.ports[port]), PATIENCE_S)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._received = b""
        self.greeting = self.text_until(PROMPT)

    def send(self, data: str | bytes) -> None:
        self.socket.sendall(data.encode() if isinstance(data, str) else data)

    def _receive(self) -> None:
        data = self.socket.recv(65536)
        if not data:
            raise ConnectionError(f"the shell closed after {self._received[-500:]!r}")
        self._received += data

    def read(self, size: int) -> bytes:
        while len(self._received) < size:
            self._receive()
        data, self._received = self._received[:size], self._received[size:]
        return data

    def read_until(self, end: bytes) -> bytes:
        """What comes before `end`, which is consumed too."""
        while end not in self._received:
            self._receive()
        data, _, self._received = self._received.partition(end)
        return data

    def text_until(self, end: bytes = PROMPT) -> str:
        """The same without colours, and with plain line ends."""
        return COLOURS.sub("", self.read_until(end).decode(errors="replace")).replace("\r\n", "\n")

    def start(self, line: str) -> None:
        """Enters a command and skips its echo."""
        self.send(line + "\r")
        self.read_until(b"\r\n")

    def run(self, line: str) -> str:
        self.start(line)
        return self.text_until()

    def write_file(self, path: str, content: bytes) -> None:
        self.run(f"storage remove {path}")
        self.start(f"storage write_chunk {path} {len(content)}")
        assert self.text_until(b"\r\n") == "Ready"
        self.send(content.replace(b"\xff", b"\xff\xff"))  # as telnet sends a byte 0xFF
        assert self.text_until() == ""

    def read_file(self, path: str, block_size: int = 65536) -> bytes:
        self.start(f"storage read_chunks {path} {block_size}")
        size = int(self.text_until(b"\r\n").removeprefix("Size: "))
        content = b""
        while len(content) < size:
            self.read_until(b"Ready?\r\n")
            self.send("y")
            content += self.read(min(block_size, size - len(content)))
        self.text_until()
        return content

    def close(self) -> None:
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def threads_and_free_heap(shell: Shell) -> tuple[int, int]:
    threads, free = re.search(r"Threads: (\d+).*?free (\d+)", shell.run("top 0"), re.S).groups()
    return int(threads), int(free)


def uptime_s(shell: Shell) -> int:
    hours, minutes, seconds = re.search(r"Uptime: (\d+)h(\d+)m(\d+)s", shell.run("top 0")).groups()
    return (int(hours) * 60 + int(minutes)) * 60 + int(seconds)


def settled(device, shell) -> tuple[int, int]:
    """The fewest threads and the most free heap over 15 s. Right after start-up the first time
    request, and every few seconds the cloud's retries, hold a thread or some heap for a while;
    a baseline taken then would hide as much leaked. The count starts once the services that wait
    for another's record have started their own threads, in the first seconds."""
    while uptime_s(shell) < SERVICES_STARTED_S:
        device.advance(500)
    readings = []
    for _ in range(15):
        readings.append(threads_and_free_heap(shell))
        device.advance(1000)
    return min(threads for threads, _ in readings), max(free for _, free in readings)


@contextmanager
def comes_back(device, shell, limit_s: int = 180):
    """Asserts that threads and heap are where they were, within `limit_s` of device time once the
    block's clients have gone. A reading may catch another service's work in flight, such as a
    display's reply waiting for its frame: some hundred bytes, never a thread."""
    threads, free = settled(device, shell)
    yield
    back_to(device, shell, threads, free, limit_s)


def back_to(device, shell, threads: int, free: int, limit_s: int) -> None:
    """Asserts that threads and heap come back to `threads` and `free` within `limit_s` of device
    time, as `comes_back` does."""
    seen = []
    for _ in range(limit_s + 1):
        seen.append(threads_and_free_heap(shell))
        if seen[-1][0] == threads and seen[-1][1] >= free - 1024:
            return
        device.advance(1000)
    raise AssertionError(f"{threads} threads and {free} bytes free before, then {seen}")
