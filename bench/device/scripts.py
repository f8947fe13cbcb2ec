"""Scripts through the shell's `js` that only compute: how soon the HTTP API answers beside one, in
wall time, and how soon `js -k` ends it, in device time."""

import time

from figure import Figure
from harness.device import wait_for
from harness.shell import Shell

LOOPS = {
    "a plain loop": b"while (true) {}",
    "a chain of awaits": b"(async () => { for (;;) await null; })();",
}


def beside_a_loop(device, source: bytes) -> tuple[float, int]:
    """The wall time of `GET /api/version` while the loop runs, and the device time that `js -k`
    then takes to end it."""
    with Shell(device) as running, Shell(device) as other:
        running.write_file("/ext/bench_loop.js", source)
        mark = len(device.console)
        running.start("js /ext/bench_loop.js")
        wait_for(lambda: "Running script: /ext/bench_loop.js" in device.console[mark:], "the loop")
        started = time.monotonic()
        assert device.usb.get("/api/version").status == 200
        answered_ms = 1000 * (time.monotonic() - started)
        asked = device.board["time_ms"]
        assert other.run("js -k") == ""
        assert running.text_until() == ""
        return answered_ms, device.board["time_ms"] - asked


def measure(start_device):
    device = start_device()
    for name, source in LOOPS.items():
        answered_ms, abort_ms = beside_a_loop(device, source)
        yield Figure(f"Scripts: /api/version beside {name}, wall time", answered_ms, "ms",
                     at_most=50)
        yield Figure(f"Scripts: js -k ends {name} in, device time", abort_ms, "ms", at_most=100)
