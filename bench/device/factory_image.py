"""What a factory-fresh device costs the host."""

import time

from figure import Figure

MIB = 1024 * 1024


def measure(start_device):
    started = time.monotonic()
    device = start_device("--paused", booted=False)
    yield Figure("Fresh device: until it listens", time.monotonic() - started, "s", at_most=1)
    on_disk = device.image.path.stat().st_blocks * 512
    yield Figure("Fresh device: its image on disk", on_disk / MIB, "MiB", at_most=64)
