"""How quickly the shell answers a key."""

import statistics
import time

from figure import Figure
from harness.shell import Shell


def measure(start_device):
    with Shell(start_device()) as shell:
        delays = []
        for _ in range(100):
            time.sleep(0.02)  # a quick typist
            start = time.perf_counter()
            shell.send("x")
            shell.read(1)
            delays.append(time.perf_counter() - start)
    slow = statistics.quantiles(delays, n=20)[-1]
    yield Figure("Shell: echo of a typed character, 95th percentile", slow * 1000, "ms", at_most=10)
