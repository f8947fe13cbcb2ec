"""A shell session ends with its connection, whatever it was doing, and gives back all it took."""

import re
import socket
import struct

import pytest
from harness.shell import Shell

RESET = struct.pack("ii", 1, 0)
BIG_FILE = "/ext/big.bin"

# A command line, what shows that it is under way, and what the client sends after that.
UNDER_WAY = [
    ("top", b"%CPU", b""),
    ("netstat -c", b"ESTABLISHED", b""),
    ("log debug", b"CTRL+C", b""),
    ("input dump", b"CTRL+C", b"typed ahead" * 1000),
    (f"storage read {BIG_FILE}", b"\x00" * 64, b""),
    (f"storage read_chunks {BIG_FILE} 20000", b"Ready?", b""),
    ("storage write_chunk /ext/cut.bin 100000", b"Ready", b"z" * 30_000),
    ("storage write /ext/typed.txt", b"Ctrl+C", b"half a text"),
    ("factory_reset", b"y/n", b"x" * 20_000),
    ("js", b">", b"let half = "),
    ("sl_cli", b"radio>: ", b"echo half"),
    ("echo " + "e" * 3000, b"eeee", b""),
    ("storage read /ext/" + "n" * 3000, b">: ", b"storage list /ext/" + b"p" * 4000 + b"\r"),
    ("storage list /ext/" + "p" * 4000, b">: ", b"\x1b[A\r" * 20),
    ("", b"", b"echo " + b"w" * 40_000),  # a line far past the editor's limit, never ended
]


def threads_and_free_heap(shell) -> tuple[int, int]:
    threads, free = re.search(r"Threads: (\d+).*?free (\d+)", shell.run("top 0"), re.S).groups()
    return int(threads), int(free)


def hang_up(client: Shell, reset: bool) -> None:
    if reset:
        client.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, RESET)
    client.close()


@pytest.mark.parametrize("reset", [False, True], ids=["closed", "reset"])
def test_sessions_end_with_their_connection_mid_command(device, shell, reset):
    device.skip_greeting()
    shell.write_file(BIG_FILE, bytes(300_000))
    threads_and_free_heap(shell)
    threads, free = threads_and_free_heap(shell)

    seen = {}

    def is_back(heap_too: bool) -> bool:
        seen["threads"], seen["free"] = threads_and_free_heap(shell)
        return seen["threads"] <= threads and (not heap_too or seen["free"] >= free - 256)

    for line, under_way, then in UNDER_WAY:
        client = Shell(device)
        if line:
            client.start(line)
            client.read_until(under_way)
        client.send(then)
        hang_up(client, reset)
        # Each ends in its time, and a session still ending would hold one of the link's shells.
        ended = device.advance_until(lambda: is_back(False) or None, limit_ms=10_000, step_ms=500,
                                     fails=False)
        assert ended, f"after {line!r}: {seen}, from {threads} threads"

    back = device.advance_until(lambda: is_back(True) or None, limit_ms=10_000, step_ms=500,
                                fails=False)
    assert back, f"{seen}, from {threads} threads and {free} bytes free"


def test_a_script_that_never_ends_ends_with_its_session(device, shell):
    device.skip_greeting()  # the start's threads come and go
    threads, _ = threads_and_free_heap(shell)
    with Shell(device) as client:
        client.start("js")
        client.read_until(b"JS>: ")
        client.send("while (true) {}\r")
        client.read_until(b"\r\n")
    device.advance_until(lambda: threads_and_free_heap(shell)[0] <= threads, limit_ms=5000)
    with Shell(device) as again:
        again.start("js")
        again.read_until(b"JS>: ")
        again.send("1 + 1\r")
        assert again.text_until(b"JS>: ").split() == ["1", "+", "1", "2"]
