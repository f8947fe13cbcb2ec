"""The script engine alone on QEMU's Cortex-M33: what the app thread's arena and stack are made of."""

import subprocess
from pathlib import Path

from figure import Figure

IMAGE = Path(__file__).resolve().parents[2] / "build" / "firmware" / "tests" / "cortex"
BUDGETS = {
    "QuickJS: an empty context": 56 * 1024,
    "QuickJS: stack per call": 450,
    "QuickJS: stack per level of nested expression": 500,
}


def measure(_start_device):
    board = ["qemu-system-arm", "-machine", "mps2-an505", "-display", "none", "-serial", "null"]
    options = ["-monitor", "none", "-semihosting", "-icount", "shift=3,sleep=off"]
    run = subprocess.run(
        [*board, *options, "-kernel", IMAGE / "zelpora-cortex.elf"],
        capture_output=True, text=True, errors="replace", timeout=300,
    )
    for line in (run.stdout + run.stderr).splitlines():
        if line.startswith("figure\t"):
            _, name, value, unit = line.split("\t")
            yield Figure(name, float(value), unit, at_most=BUDGETS[name])
