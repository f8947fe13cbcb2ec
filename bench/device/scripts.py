"""Scripts through the shell's `js`: how soon `js -k` ends an endless loop, in device time."""

from figure import Figure
from harness.device import wait_for
from harness.shell import Shell

LOOPS = {
    "a plain loop": b"while (true) {}",
    "a chain of awaits": b"(async () => { for (;;) await null; })();",
}


def abort_time(device, source: bytes) -> int:
    with Shell(device) as running, Shell(device) as other:
        running.write_file("/ext/bench_loop.js", source)
        mark = len(device.console)
        running.start("js /ext/bench_loop.js")
        wait_for(lambda: "Running script: /ext/bench_loop.js" in device.console[mark:], "the loop")
        asked = device.board["time_ms"]
        assert other.run("js -k") == ""
        assert running.text_until() == ""
        return device.board["time_ms"] - asked


def measure(start_device):
    device = start_device()
    for name, source in LOOPS.items():
        yield Figure(f"Scripts: js -k ends {name} in, device time", abort_time(device, source), "ms",
                     at_most=100)
