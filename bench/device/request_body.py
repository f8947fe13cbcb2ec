"""How long a request with a body of some 20 KB takes: on the host's clock, and on the device's."""

import http.client
import json
import statistics
import threading
import time

from figure import Figure

REPEATS = 9
USB_BYTES_PER_S = 40_000_000  # what the simulated bus gives bulk transfers


def drawing() -> bytes:
    text = {"type": "text", "font": "small", "text": "x" * 150, "x": 0, "y": 0, "timeout": 60}
    elements = [{"id": f"e{index}", **text} for index in range(100)]
    return json.dumps({"application_name": "bench", "elements": elements}).encode()


def post(port: int, body: bytes) -> int:
    """As most clients send it: the head in one write, the body in a second."""
    connection = http.client.HTTPConnection("127.0.0.1", port)
    try:
        connection.request("POST", "/api/display/draw", body, {"Content-Type": "application/json"})
        reply = connection.getresponse()
        reply.read()
        return reply.status
    finally:
        connection.close()


def measure(start_device):
    body = drawing()
    assert len(body) >= 20_000

    device = start_device()
    device.skip_greeting()
    wall_ms = []
    for _ in range(REPEATS):
        started = time.monotonic()
        assert post(device.usb.port, body) == 200
        wall_ms.append(1000 * (time.monotonic() - started))
    yield Figure("HTTP: 20 KB drawing over USB, wall time", statistics.median(wall_ms), "ms",
                 at_most=20)
    device.stop()

    paused = start_device("--paused")
    paused.skip_greeting()
    device_ms = []
    for _ in range(REPEATS):
        answered = threading.Event()
        sender = threading.Thread(target=lambda: post(paused.usb.port, body) and answered.set())
        started = paused.board["time_ms"]
        sender.start()
        while not answered.wait(0.002):
            paused.advance(1)
        sender.join()
        device_ms.append(paused.board["time_ms"] - started)
    on_the_wire_ms = 1000 * len(body) / USB_BYTES_PER_S
    yield Figure("HTTP: 20 KB drawing over USB, device time", statistics.median(device_ms), "ms",
                 at_most=5 + on_the_wire_ms)
