#!/usr/bin/python3
"""Compiles one of the firmware's sources for the host so that each basic block charges its work.

Used as the compiler launcher: `charge_blocks.py <the compile command>`. GCC's `trace-pc` coverage
puts a call at the start of every basic block, where no register or flag is live. This turns each
into what the chip spends on the block, in hundredths of a cycle, taken off `machine_work_left`,
and a call to `machine_charge_work` only once that has run out (sim/chip/core.cpp). Anything but a
compile to an object runs as it is.

A block costs its x86-64 instructions at -O2 times the Cortex-M33's instructions for each of them
at -Os, as the chip's benches count them for the same code, times the cycles that the chip's
modelled timings give each of those for that kind of code (docs/performance.md, "Cycles on the
Cortex-M33 (modelled)"). bench/run.py sets what is charged beside the modelled cycles.
"""

import os
import re
import subprocess
import sys
import tempfile

HOOK = "__sanitizer_cov_trace_pc"
CALL = re.compile(rf"^\t(call|jmp)\t{HOOK}(@PLT)?$")
# Where a block may begin: a jump target or a symbol. The debug information's labels, such as the
# bounds of an inlined function's scope (.LBB, .LBE), lie inside blocks.
LABEL = re.compile(r"^(\.L\d+|[^.\s#][^:]*):")

# By the source's folder, the first match holding: the chip's instructions for each of the host's,
# and the modelled cycles for each of the chip's.
CHIP_COST_PER_HOST_INSTRUCTION = [
    # Rotations fold into the chip's operands, and the host's loads into its arithmetic.
    ("/mbedtls/", 0.66, 1.46),
    # The card's names and directory entries: short table walks and byte sums, whose host code is
    # longer than the chip's, and whose tables the chip reads from flash.
    ("/fatfs/", 0.74, 1.97),
    # Small functions stay calls at -Os, with their saves and restores, where -O2 inlines them;
    # the screens' loads, calls and taken branches give 1.79 to 2.06 cycles an instruction.
    ("/lib/graphics/", 1.23, 1.93),
    # Everything else, set by the benches of the link, the state stream, the front display's
    # encoding and the animations' decoding, which lie on both sides of it.
    ("", 1.08, 1.46),
]


def centicycles_per_instruction(source: str) -> float:
    ratio, cycles = next((ratio, cycles) for folder, ratio, cycles in CHIP_COST_PER_HOST_INSTRUCTION
                         if folder in source)
    return 100 * ratio * cycles


def is_instruction(line: str) -> bool:
    text = line.strip()
    return bool(text) and line[0] == "\t" and not text.startswith((".", "#"))


def weigh(lines: list[str]) -> list[int]:
    """The instructions of each hook's block, in order: those after it up to the next label or
    hook, and those between a label and the first hook after it. Blocks that the compiler makes
    later, such as cold ones moved out of line, have a label but no hook, and count only if a hook
    follows in them."""
    weights, before, current = [], 0, None
    for line in lines:
        if CALL.match(line):
            weights.append(before)
            current, before = len(weights) - 1, 0
        elif LABEL.match(line):
            current, before = None, 0
        elif is_instruction(line):
            if current is None:
                before += 1
            else:
                weights[current] += 1
    return weights


def rewrite(text: str, rate: float) -> str:
    lines = text.split("\n")
    weights = iter(weigh(lines))
    out = []
    for number, line in enumerate(lines):
        found = CALL.match(line)
        if not found:
            out.append(line)
            continue
        cost = round(max(next(weights), 1) * rate)
        out.append(f"\tsubq\t${cost}, machine_work_left(%rip)")
        if found[1] == "jmp":  # a block that only returns, its return taken as a tail call
            out += ["\tjle\tmachine_charge_work", "\tret"]
        else:
            out += [f"\tjg\t.Lcharged{number}", "\tcall\tmachine_charge_work", f".Lcharged{number}:"]
    return "\n".join(out)


def main() -> int:
    command = sys.argv[1:]
    if "-c" not in command or "-o" not in command:
        os.execvp(command[0], command)
    output = command[command.index("-o") + 1]
    # A name of its own: two builds of one object at once must not write the same file, or the
    # compiler cache keeps the mix that they leave.
    handle, assembly = tempfile.mkstemp(prefix=os.path.basename(output) + ".", suffix=".s",
                                        dir=os.path.dirname(output) or ".")
    os.close(handle)
    try:
        return charged_compile(command, output, assembly)
    finally:
        if os.path.exists(assembly):
            os.remove(assembly)


def charged_compile(command: list[str], output: str, assembly: str) -> int:
    compile_to_assembly = [("-S" if word == "-c" else word) for word in command]
    compile_to_assembly[compile_to_assembly.index("-o") + 1] = assembly
    if subprocess.run(compile_to_assembly).returncode:
        return 1
    with open(assembly) as file:
        rate = centicycles_per_instruction(command[command.index("-c") + 1])
        text = rewrite(file.read(), rate)
    if HOOK in text:
        sys.exit(f"{output}: a call of {HOOK} that is not the start of a block")
    with open(assembly, "w") as file:
        file.write(text)
    compiler = next((word for word in command if os.path.basename(word) in ("cc", "c++", "gcc", "g++")
                     or re.fullmatch(r"(.*/)?(gcc|g\+\+)(-\d+)?", word)), command[0])
    return subprocess.run([compiler, "-c", "-x", "assembler", assembly, "-o", output]).returncode


if __name__ == "__main__":
    sys.exit(main())
