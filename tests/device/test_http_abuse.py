"""Mutated requests and bad clients, all at once."""

import random
import re
import socket
import struct
import time
from concurrent.futures import ThreadPoolExecutor

from harness.device import wait_for
from harness.raw_http import RawConnection, head
from harness.shell import Shell

CLIENTS = 50
REQUESTS_EACH = 400


def with_body(method: str, target: str, body: bytes) -> bytes:
    return head(method, target, Content_Length=len(body)) + body


SEEDS = [
    head("GET", "/", Accept_Encoding="gzip", Range="bytes=5-900"),
    head("GET", "/api/status", X_API_Sem_Ver="27.1.0", X_API_Token="12345"),
    head("GET", "/api/status/power", X_zelpora_fetch="js"),
    head("GET", "/api/name?x-api-token=abc&x-api-sem-ver=27", Sec_WebSocket_Key="a"),
    head("GET", "/api/screen?display=1"),
    head("GET", "/api/time/timezone"),
    head("POST", "/api/time/timestamp?timestamp=2030-01-02T03:04:05%2B01:00"),
    head("OPTIONS", "/api/access/tokens"),
    head("DELETE", "/api/access/tokens/abcdefgh"),
    head("POST", "/api/access?mode=key&key=12"),
    with_body("POST", "/api/name", b'{"name":["a",{"b":1e9},"\\ud83d\\ude00"]}'),
    head("POST", "/api/name", Transfer_Encoding="chunked") + b'2\r\n{"\r\n3\r\na":\r\n0\r\n\r\n',
    with_body("POST", "/api/storage/write?path=/ext/fuzz/a&append=0", bytes(300)),
    head("GET", "/api/storage/read?path=%2Fext%2Ffuzz%2Fa"),
    head("GET", "/api/storage/list?path=/ext/fuzz"),
    head("POST", "/api/storage/rename?path=/ext/fuzz/a&new_path=/ext/fuzz/b"),
    head("DELETE", "/api/storage/remove?path=/ext/fuzz/b"),
    with_body("POST", "/api/assets/upload?application_name=fuzz&file=a/b.png", b"png"),
]

SPLINTERS = [*b'.. % %00 %s%n / \\ & " -1 \xff'.split(), b"\r\n", b"9" * 20]
WELL_FORMED = re.compile(rb"[!-~]+ [!-~]+ HTTP/1\.1\r\n([!-9;-~]+:[ -~]*\r\n)*\r\n")


def mutated(rng: random.Random) -> bytes:
    data = bytearray(rng.choice(SEEDS))
    for _ in range(rng.choice([1, 1, 1, 2, 4])):
        at = rng.randrange(len(data))
        data[at : at + rng.choice([0, 1, 1, 4])] = rng.choice(
            [rng.choice(SPLINTERS), rng.randbytes(1), b"", data[at : at + 8] * 40]
        )
    return bytes(data)


def bad_request(rng: random.Random) -> bytes:
    """Mostly one that gets past the parser, so that the handlers get their share."""
    while not WELL_FORMED.match(request := mutated(rng)) and rng.random() < 0.9:
        pass
    return request


def abuse(device, seed: int) -> None:
    """Every fifth client dribbles, and each vanishes after every fifth request."""
    rng = random.Random(seed)
    for turn in range(REQUESTS_EACH):
        request = bad_request(rng)
        piece = 40 if seed % 5 == 0 else len(request)
        try:
            with RawConnection(device.usb) as client:
                for at in range(0, len(request), piece):
                    client.send(request[at : at + piece])
                    if piece < len(request):
                        time.sleep(0.002)
                if (seed + turn) % 5 == 1:
                    reset = struct.pack("ii", 1, 0)
                    client.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, reset)
                    continue
                client.socket.shutdown(socket.SHUT_WR)
                client.rest()
        except TimeoutError:
            raise
        except OSError:
            pass  # The device hung up first.


def free_heap(shell: Shell) -> int:
    return int(re.search(r"Free heap size: (\d+)", shell.run("free"))[1])


def test_bad_clients_crash_hang_and_leak_nothing(device):
    device.go_dark()
    assert device.usb.get("/api/status").status == 200
    with Shell(device) as shell, Shell(device) as silence:
        silence.start("log none")  # A line for each refusal would take the serial port minutes.
        device.advance(5000)
        before = free_heap(shell)

        with ThreadPoolExecutor(CLIENTS) as clients:
            list(clients.map(lambda seed: abuse(device, seed), range(CLIENTS)))

        # Other services' use varies by a little. A client whose reset was lost while the device
        # had no buffers keeps its connection until the device asks after it, a minute later.
        def recovered() -> bool:
            return free_heap(shell) > before - 1024

        wait_for(recovered, "the heap", pause=lambda: device.advance(1000))
    assert device.usb.get("/api/status").status == 200
    assert device.board["resets"] == 0
