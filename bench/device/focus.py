"""The focus app's memory, frame rates and cost to the host."""

import re

from device.idle import cpu_seconds
from figure import Figure
from harness.shell import Shell

ADVANCE_S = 300
SAMPLE_MS = 4


def frame_rate(device, span_ms: int) -> float:
    """How often the LEDs change, per second of device time."""
    last, changes = device.front().tobytes(), 0
    for _ in range(span_ms // SAMPLE_MS):
        device.advance(SAMPLE_MS)
        frame = device.front().tobytes()
        changes += frame != last
        last = frame
    return changes * 1000 / span_ms


def measure(start_device):
    device = start_device()
    device.skip_greeting()
    with Shell(device) as shell:
        free, total = map(int, re.findall(r"heap size: (\d+)", shell.run("free"))[:2])
    yield Figure("Heap free at the start screen", 100 * free / total, "%", at_least=50)
    device.stop()

    device = start_device("--paused")
    device.skip_greeting()
    device.advance(5000)  # The brightness settles.
    device.press("start")
    device.advance(1500)
    device.press("ok")  # Skips the overview.
    rate = frame_rate(device, 400)
    yield Figure("Front display in a 60 fps transition", rate, "frames/s", at_least=57)

    device.advance(5000)
    before = cpu_seconds(device)
    device.advance(ADVANCE_S * 1000)
    speed = ADVANCE_S / (cpu_seconds(device) - before)
    yield Figure("Counting timer under /advance, by CPU time", speed, "x real time", at_least=25)
    yield Figure("A minute of the timer counting, on one core", 60 / speed, "s", at_most=10)

    device.set_board(switch="custom")
    device.advance(3000)
    device.press("start")
    device.advance(3000)
    rate = frame_rate(device, 4000)
    yield Figure("Front display under a 20 fps theme", rate, "frames/s", at_least=19.5)
