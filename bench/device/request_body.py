"""How long a request with a body of some 20 KB takes: on the host's clock, and on the device's."""

import http.client
import json
import statistics
import threading
import time

from figure import Figure

REPEATS = 9
USB_BYTES_PER_S = 40_000_000  # what the simulated bus gives bulk transfers
# The co-processor's link: frames of 1024 bytes, ten bits each, hold 1019 bytes of payload.
LINK_BYTES_PER_S = 11_250_000 / 10 * 1019 / 1024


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
    on_the_wire_ms = 1000 * len(body) / USB_BYTES_PER_S
    yield Figure("HTTP: 20 KB drawing over USB, device time", device_ms(paused, paused.usb.port, body),
                 "ms", at_most=5 + on_the_wire_ms)
    paused.join_wifi()
    # Over Wi-Fi only the mode "enabled" takes a drawing without a credential.
    opened = while_advancing(paused, lambda: paused.usb.post("/api/access", params={"mode": "enabled"}))
    assert opened.status == 200, opened.text
    # The body's bytes alone. A small request takes some 5 ms over the link, and the peer's slow
    # start some 5 ms more for a new connection: those round trips come on top.
    on_the_wire_ms = 1000 * len(body) / LINK_BYTES_PER_S
    yield Figure("HTTP: 20 KB drawing over Wi-Fi, device time",
                 device_ms(paused, paused.wifi.port, body), "ms", at_most=5 + on_the_wire_ms)


def while_advancing(paused, call):
    """What `call` gives, while the paused device's clock moves a millisecond at a time."""
    answer = []
    sender = threading.Thread(target=lambda: answer.append(call()))
    sender.start()
    while sender.is_alive():
        paused.advance(1)
        sender.join(0.002)
    return answer[0]


def device_ms(paused, port: int, body: bytes) -> float:
    """The median time of a request on the device's clock, which moves only while it waits."""
    times = []
    for _ in range(REPEATS):
        started = paused.board["time_ms"]
        assert while_advancing(paused, lambda: post(port, body)) == 200
        times.append(paused.board["time_ms"] - started)
    return statistics.median(times)
