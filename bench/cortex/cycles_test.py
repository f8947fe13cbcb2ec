#!/usr/bin/python3
"""The cycle model on a short trace whose cycles follow from the core's timings by hand."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cycles import Core, classify  # noqa: E402

PROGRAM = {
    0x1000: ("ldr", "r3, [r0, #0]"),
    0x1002: ("adds", "r3, #1"),
    0x1004: ("udiv", "r0, r1, r2"),
    0x1008: ("b.n", "1020 <next>"),
    0x1020: ("str", "r3, [r1, #0]"),
    0x1022: ("pop", "{r4, pc}"),
    0x2000: ("nop", ""),
    0x2010: ("nop", ""),
    0x2800: ("bx", "lr"),
    0x1000 + 8 * 1024: ("nop", ""),
}

# (address, cycles): what each step costs after the one before it.
TRACE = [
    (0x1000, 2 + 5),  # a load; its line misses, and no line before it hid the wait
    (0x1002, 1 + 1),  # reads what the load just wrote
    (0x1004, 11),  # a division at its worst
    (0x1008, 1),
    (0x1020, 1 + 2 + 5),  # after a taken branch, on a line that is not the next one
    (0x1022, 3),  # two registers loaded
    (0x2000, 1 + 3 + 5),  # after a load into the pc
    (0x2010, 1),  # the next line, which the prefetch fetched while the line before ran 9 cycles
    (0x2800, 1 + 5),
    (0x1000 + 8 * 1024, 1 + 3 + 5),  # after a branch through a register
    (0x1000, 2 + 5),  # 8 KiB away, the same line of the direct-mapped cache: missed again
]


def main() -> None:
    core = Core({address: classify(*instruction) for address, instruction in PROGRAM.items()})
    costs = [(address, core.step(address)) for address, _ in TRACE]
    assert costs == TRACE, [(hex(a), c, e) for (a, c), (_, e) in zip(costs, TRACE) if c != e]
    print("ok")


if __name__ == "__main__":
    main()
