"""What a device that is left alone costs the host."""

import time

from figure import Figure

SPAN_S = 120


def measure(start_device):
    device = start_device("--paused")
    device.advance(10_000)
    start = time.monotonic()
    device.advance(SPAN_S * 1000)
    yield Figure("Idle device", SPAN_S / (time.monotonic() - start), "x real time", at_least=100)
