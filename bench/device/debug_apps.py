"""The front display test's frame rate, and the storage benchmark's speeds against the card's bus."""

import re

from figure import Figure
from harness.shell import Shell

# The card model's bus: 4 lines at 40 MHz, double data rate, 538 clocks for each 512-byte block.
BUS_LIMIT_KIB_S = 512 / (538 / 40e6) / 1024
SPEED = re.compile(r"(Write|Read) (\d+) bytes took [\d.]+ ms, speed ([\d.]+) KiB/s")
NOISE_PATTERN = 13  # every frame differs from the last
LARGEST = 131072
SPEED_LINES = 16  # a write and a read for each of the eight sizes


def matrix_frame_rate(device, span_ms: int) -> float:
    """Changes of the LEDs per second of device time, sampled faster than any frame comes."""
    started = device.board["time_ms"]
    last, changes = device.front().tobytes(), 0
    while (now := device.board["time_ms"]) - started < span_ms:
        device.advance(2)
        frame = device.front().tobytes()
        changes += frame != last
        last = frame
    return changes * 1000 / (now - started)


def measure(start_device):
    device = start_device()
    device.skip_greeting()
    with Shell(device) as shell:
        shell.run("loader open front_display_test")
        device.expect_log("Starting FrontDisplayTest")
        for _ in range(NOISE_PATTERN):
            device.press("ok")
        device.advance(500)
        rate = matrix_frame_rate(device, 2000)
        yield Figure("Front display test: noise on the matrix", rate, "frames/s", at_least=57)
        device.press("back")

        speeds = SPEED.findall(shell.run("storage_benchmark"))
        yield Figure("storage_benchmark: speed lines", len(speeds), "lines", at_least=SPEED_LINES)
        for direction, size, speed in speeds:
            bound = {"Write": 0.75, "Read": 0.9}[direction] * BUS_LIMIT_KIB_S
            yield Figure(
                f"storage_benchmark: {direction.lower()} {int(size):,} bytes",
                float(speed),
                "KiB/s",
                at_least=bound if int(size) == LARGEST else None,
            )
