#!/usr/bin/python3
"""The cycle model on short traces whose cycles follow from the core's and the board's timings by
hand, in Python and in C++, and the QEMU plugin against the Python model on a bench.

usage: cycles_test.py [BENCH_JSON]  (without it, no bench)
"""

import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cycles import (PROGRAM, WAIT_STATES, Core, classify, fast_model, model,  # noqa: E402
                    read_image, write_table)

ROOT = Path(__file__).resolve().parents[2]
FILL = WAIT_STATES + 1  # a line that the prefetch had no time for: the flash's access and its waits

# Each case: the instructions at their addresses, in the order that they run, and what each costs
# after the one before it. Every case begins on a line that the cache does not hold.
TIMINGS = {
    "a load whose value the next instruction takes waits a cycle": [
        (0x1000, "ldr", "r3, [r0, #0]", 2 + FILL),
        (0x1002, "adds", "r3, #1", 1 + 1),
    ],
    "a load whose value is taken an instruction later does not": [
        (0x1000, "ldr", "r3, [r0, #0]", 2 + FILL),
        (0x1002, "adds", "r2, #1", 1),
        (0x1004, "adds", "r3, #1", 1),
    ],
    "a taken branch refills the pipeline": [
        (0x1000, "b.n", "1008 <next>", 1 + FILL),
        (0x1008, "nop", "", 1 + 2),
    ],
    "a branch not taken costs its own cycle": [
        (0x1000, "beq.n", "1008 <next>", 1 + FILL),
        (0x1002, "nop", "", 1),
    ],
    "a compare and branch taken refills it": [
        (0x1000, "cbz", "r0, 100a <next>", 1 + FILL),
        (0x100a, "nop", "", 1 + 2),
    ],
    "a branch through a register refills it a cycle later": [
        (0x1000, "bx", "lr", 1 + FILL),
        (0x1008, "nop", "", 1 + 3),
    ],
    "a table branch loads its offset, then branches": [
        (0x1000, "tbb", "[pc, r0]", 2 + FILL),
        (0x1006, "nop", "", 1 + 3),
    ],
    "a pop into the pc loads each register and branches": [
        (0x1000, "pop", "{r4, r5, pc}", 4 + FILL),
        (0x1008, "nop", "", 1 + 3),
    ],
    "a load or store of N registers takes N + 1": [
        (0x1000, "push", "{r4, r5, r6, r7, lr}", 6 + FILL),
        (0x1002, "ldmia", "r0!, {r1, r2, r3}", 4),
        (0x1004, "ldrd", "r4, r5, [r0, #8]", 3),
    ],
    "an integer division takes its worst case, whatever its operands": [
        (0x1000, "udiv", "r0, r1, r2", 11 + FILL),
        (0x1004, "sdiv", "r3, r3, r1", 11),
    ],
    "a multiply takes a cycle, its result at once": [
        (0x1000, "muls", "r0, r1", 1 + FILL),
        (0x1002, "mul.w", "r2, r0, r2", 1),
        (0x1006, "adds", "r2, #1", 1),
    ],
    "a floating-point division or square root takes 14": [
        (0x1000, "vdiv.f32", "s0, s1, s2", 14 + FILL),
        (0x1004, "vsqrt.f32", "s3, s0", 14),
    ],
    "a floating-point load waits like a load": [
        (0x1000, "vldr", "s0, [r0, #0]", 2 + FILL),
        (0x1004, "vadd.f32", "s1, s1, s0", 1 + 1),
    ],
    # Sixteen-bit instructions, eight to a line: the next line came in while they ran.
    "the prefetch hides the next line behind five cycles of the one before": [
        *[(0x1000 + 2 * i, "nop", "", 1 + (FILL if i == 0 else 0)) for i in range(8)],
        (0x1010, "nop", "", 1),
    ],
    # The line at 0x1000 is entered again, held, and runs four cycles before the next one misses.
    "it hides only as much as the line before ran": [
        (0x1008, "add.w", "r0, r0, #1", 1 + FILL),
        (0x100c, "bne.w", "2000 <away>", 1),
        (0x2000, "b.w", "1008 <back>", 1 + 2 + FILL),
        (0x1008, "add.w", "r0, r0, #1", 1 + 2),
        (0x100c, "bne.w", "2000 <away>", 1),
        (0x1010, "nop", "", 1 + FILL - 4),
    ],
    "a line 8 KiB away takes the same slot of the direct-mapped cache": [
        (0x1000, "b.w", "3000 <far>", 1 + FILL),
        (0x3000, "b.w", "1000 <near>", 1 + 2 + FILL),
        (0x1000, "b.w", "3000 <far>", 1 + 2 + FILL),  # missed again
    ],
    "a line still held costs no fetch": [
        (0x1000, "b.w", "1400 <far>", 1 + FILL),
        (0x1400, "b.w", "1000 <near>", 1 + 2 + FILL),
        (0x1000, "b.w", "1400 <far>", 1 + 2),
    ],
    "a run through several lines": [
        (0x1000, "ldr", "r3, [r0, #0]", 2 + FILL),
        (0x1002, "adds", "r3, #1", 1 + 1),
        (0x1004, "udiv", "r0, r1, r2", 11),
        (0x1008, "b.n", "1020 <next>", 1),
        (0x1020, "str", "r3, [r1, #0]", 1 + 2 + FILL),  # not the next line
        (0x1022, "pop", "{r4, pc}", 3),
        (0x2000, "nop", "", 1 + 3 + FILL),
        (0x2010, "nop", "", 1),  # the next line, fetched while the line before ran 9 cycles
        (0x2800, "bx", "lr", 1 + FILL),
        (0x1000 + 8 * 1024, "nop", "", 1 + 3 + FILL),
        (0x1000, "ldr", "r3, [r0, #0]", 2 + FILL),  # 8 KiB away, the same line: missed again
    ],
}


def costs(case: list) -> list[int]:
    core = Core({address: classify(mnemonic, operands) for address, mnemonic, operands, _ in case})
    return [core.step(address) for address, *_ in case]


def test_timings() -> None:
    for name, case in TIMINGS.items():
        assert costs(case) == [cycles for *_, cycles in case], (name, costs(case))


def test_the_flash_waits_as_the_board_sets_it() -> None:
    clock = (ROOT / "targets" / "k21" / "daxo_hal" / "daxo_hal_clock.cpp").read_text()
    assert int(re.search(r"kFlashWaitStates = (\d+);", clock)[1]) == WAIT_STATES
    cortex = (ROOT / "targets" / "k21" / "daxo_hal" / "daxo_hal_cortex.cpp").read_text()
    assert "ICACHE->CR.clear(ICACHE_CR_WAYSEL)" in cortex  # one way: direct-mapped


# The meter's start, its stop and the report, out of every case's way.
START, STOP, REPORT = 0x100, 0x200, 0x300
METER = {START: ("nop", ""), STOP: ("nop", ""), REPORT: ("nop", "")}


def test_the_program_walks_each_case_as_the_model() -> None:
    """Each case metered as a bench's work: the C++ model's stretch is the case's cycles."""
    for name, case in TIMINGS.items():
        program = {a: (m, o) for a, m, o, _ in case} | METER
        instructions = {address: classify(*row) for address, row in program.items()}
        functions = {"_ZN5bench5Meter5startEv": START, "after": START + 2,
                     "_ZN5bench5Meter4stopEv": STOP, "_ZN5bench6reportEPKcyd": REPORT}
        trace = [START] + [address for address, *_ in case] + [STOP, REPORT]
        with tempfile.TemporaryDirectory() as folder:
            table = Path(folder) / "table"
            write_table(instructions, functions, table)
            walked = subprocess.run([PROGRAM, table], input="".join(f"{a:x}\n" for a in trace),
                                    capture_output=True, text=True, check=True).stdout
        # The start runs on a line of its own and does not branch: as on a core that just started.
        expected = [cycles for *_, cycles in case]
        assert walked == f"figure {sum(expected)} {len(case)}\n", (name, walked)


def test_the_program_gives_the_models_cycles(command: list[str], bench: str) -> None:
    image = Path(command[command.index("-kernel") + 1])
    with tempfile.TemporaryDirectory() as folder:
        table = Path(folder) / "table"
        write_table(*read_image("arm-none-eabi-objdump", image), table)
        fast = fast_model(command, bench, table)
    reference = model(command, bench)
    assert reference and fast == reference, (fast, reference)


def main() -> None:
    test_timings()
    test_the_flash_waits_as_the_board_sets_it()
    test_the_program_walks_each_case_as_the_model()
    if len(sys.argv) > 1:
        # A screen's bench: every kind of instruction, thousands of lines missed and hidden.
        command = json.loads(Path(sys.argv[1]).read_text())["command"]
        test_the_program_gives_the_models_cycles(command, "FocusCounting")
    print("ok")


if __name__ == "__main__":
    main()
