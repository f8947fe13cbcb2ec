"""The slowest answer over one network while the other holds hundreds of slow requests."""

from figure import Figure
from harness.slow_clients import slow_bodies, slow_heads, worst_answer_ms

STORM = 500


def measure(start_device):
    device = start_device()
    device.join_wifi()
    device.usb.post("/api/access?mode=disabled")  # Every request over Wi-Fi gets 403.
    for stormed, probed in [("wifi", "usb"), ("usb", "wifi")]:
        with slow_heads(device.ports[f"{stormed}_http"], STORM):
            worst_ms = worst_answer_ms(device, getattr(device, probed))
        name = f"HTTP: slowest answer over {probed}, {STORM} slow heads over {stormed}"
        yield Figure(name, worst_ms, "ms of device time", at_most=100)

    device.usb.post("/api/access?mode=enabled")
    with slow_bodies(device.ports["wifi_http"], STORM):
        worst_ms = worst_answer_ms(device, device.usb)
    name = f"HTTP: slowest answer over usb, {STORM} slow bodies over wifi"
    yield Figure(name, worst_ms, "ms of device time", at_most=100)
