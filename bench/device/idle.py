"""What a device with a still screen costs the host."""

import time
from pathlib import Path

from figure import Figure
from harness.shell import Shell

REAL_TIME_S = 5
ADVANCE_S = 300


def cpu_seconds(device) -> float:
    return int(Path(f"/proc/{device.pid}/schedstat").read_text().split()[0]) / 1e9


def measure(start_device):
    device = start_device()
    device.skip_greeting()
    with Shell(device) as shell:
        shell.run("loader open message Idle")
    device.advance(5000)

    before = cpu_seconds(device)
    time.sleep(REAL_TIME_S)
    share = (cpu_seconds(device) - before) / REAL_TIME_S
    yield Figure("Idle device in real time", 100 * share, "% of a core", at_most=5)

    before = cpu_seconds(device)
    device.advance(ADVANCE_S * 1000)
    speed = ADVANCE_S / (cpu_seconds(device) - before)
    yield Figure("Idle device under /advance, by CPU time", speed, "x real time", at_least=100)
