"""Cycles on the Cortex-M33, modelled over every instruction that the bench image runs under QEMU.

QEMU runs one instruction to a block under a plugin of ours (host/), which follows each that runs;
the image's disassembly says what each is. The model charges the core's timings and the board's
fetch path:

- one cycle an instruction; a load two, and one more when the next instruction reads what it
  loaded; a load or store of N registers N + 1; a division 11 (its worst case: the trace holds no
  operands); a floating-point division or square root 14;
- a taken branch two cycles more, as the three-stage pipeline refills; a branch through a register
  or a load into the pc three;
- the instruction cache in its direct-mapped mode: 8 KiB of 16-byte lines. A line that misses
  waits for the flash, four wait states; the prefetch has the next line in hand while the core runs
  the current one, so a miss on the next line costs only what the current line's execution did not
  hide.

It cannot see data: literal and table loads from flash share the cache and the wait states on the
board, and DMA shares the bus; both only add cycles.

This module's model is the reference; the plugin's C++ (host/cycle_model.h) is the same model, step
for step, fast enough for a bench of a hundred million instructions, and cycles_test.py holds both
to the same cycles.
"""

import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

LINE_BYTES = 16
CACHE_LINES = 8 * 1024 // LINE_BYTES
WAIT_STATES = 4
DIVIDE = 11
FLOAT_DIVIDE = 14

_INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$")
_FUNCTION = re.compile(r"^([0-9a-f]+) <([^>]+)>:$")
_REGISTER = re.compile(r"\b(r\d+|sb|sl|fp|ip|lr|sp|pc|[sd]\d+)\b")


@dataclass
class Instruction:
    cycles: int  # without the branch's refill or the load's stall
    loads_into: frozenset[str]  # the registers that a load writes, for the next one's stall
    reads: frozenset[str]
    branches: bool  # may go elsewhere than the next instruction
    indirect: bool


def _registers(operands: str) -> list[str]:
    expanded = re.sub(r"\b([rsd])(\d+)-[rsd](\d+)\b",
                      lambda m: ", ".join(f"{m[1]}{i}" for i in range(int(m[2]), int(m[3]) + 1)),
                      operands.split("@")[0].split(";")[0])
    return _REGISTER.findall(expanded)


def classify(mnemonic: str, operands: str) -> Instruction:
    base = re.sub(r"(\.w|\.n)$", "", mnemonic)
    registers = _registers(operands)
    listed = len(_registers(operands[operands.find("{"):operands.find("}")])) \
        if "{" in operands else 0
    loads_into: set[str] = set()
    reads = set(registers)
    cycles = 1
    branches = indirect = False
    if re.fullmatch(r"(ldm\w*|pop|vpop|vldm\w*)", base):
        cycles = listed + 1
        loads_into = set(_registers(operands[operands.find("{"):]))
        indirect = branches = "pc" in operands
    elif re.fullmatch(r"(ldr\w*|vldr\w*)", base):
        cycles = 3 if base.startswith("ldrd") else 2
        loads_into = {registers[0]} if registers else set()
        indirect = branches = operands.startswith("pc")
        reads = set(registers[1:])
    elif re.fullmatch(r"(stm\w*|push|vpush|vstm\w*)", base):
        cycles = listed + 1
    elif re.fullmatch(r"[su]div\w*", base):
        cycles = DIVIDE
    elif re.fullmatch(r"v(div|sqrt)[.\w]*", base):  # its type follows: vdiv.f32
        cycles = FLOAT_DIVIDE
    elif re.fullmatch(r"(b|bl|b[a-z]{2}|cbn?z)", base):
        branches = True
    elif re.fullmatch(r"(bx|blx)\w*", base):
        branches = indirect = True
    elif re.fullmatch(r"(mov|add)\w*", base) and operands.startswith("pc"):
        branches = indirect = True
    elif base.startswith("tb"):  # a table branch loads its offset and then branches
        cycles, branches, indirect = 2, True, True
    return Instruction(cycles, frozenset(loads_into), frozenset(reads), branches, indirect)


def read_image(objdump: str, image: Path):
    """Each instruction's address with its class and size, and where each function begins."""
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", str(image)], check=True,
                          capture_output=True, text=True).stdout
    instructions: dict[int, Instruction] = {}
    functions: dict[str, int] = {}
    for line in text.splitlines():
        if match := _INSTRUCTION.match(line):
            instructions[int(match[1], 16)] = classify(match[2], match[3])
        elif match := _FUNCTION.match(line):
            functions[match[2]] = int(match[1], 16)
    return instructions, functions


class Core:
    """The pipeline's and the fetch path's state along one trace."""

    def __init__(self, instructions: dict[int, Instruction]):
        self.instructions = instructions
        self.tags = [-1] * CACHE_LINES
        self.previous: int | None = None
        self.previous_line = -1
        self.line_cycles = 0  # spent on the current line since it was fetched

    def step(self, address: int) -> int:
        """The cycles that the instruction at `address` costs, after the one before it."""
        instruction = self.instructions.get(address)
        cycles = instruction.cycles if instruction else 1
        if self.previous is not None:
            before = self.instructions.get(self.previous)
            if before and before.loads_into & (instruction.reads if instruction else frozenset()):
                cycles += 1
            if before and before.branches and address != self.previous + 4 and \
                    address != self.previous + 2:
                cycles += 3 if before.indirect else 2
        line = address // LINE_BYTES
        if line != self.previous_line:
            slot = line % CACHE_LINES
            if self.tags[slot] != line:
                self.tags[slot] = line
                hidden = self.line_cycles if line == self.previous_line + 1 else 0
                cycles += max(0, WAIT_STATES + 1 - hidden)
            self.previous_line, self.line_cycles = line, 0
        self.line_cycles += cycles
        self.previous = address
        return cycles


METER_START = "_ZN5bench5Meter5startEv"
METER_STOP = "_ZN5bench5Meter4stopEv"
REPORT = "_ZN5bench6reportEPKcyd"
# The model in C++ (host/), built with the bench images: the QEMU plugin that the benches run
# under, and the program that walks a list of addresses.
BUILT = Path(__file__).resolve().parents[2] / "build" / "firmware" / "bench" / "cortex"
PLUGIN = BUILT / "libzelpora-cycles.so"
PROGRAM = BUILT / "zelpora-cycles"


def meter_addresses(functions: dict[str, int]) -> tuple[int, int, int, int]:
    """The meter's start function and the address after it, its stop and the bench's report."""
    start = functions[METER_START]
    return (start, min(a for a in functions.values() if a > start), functions[METER_STOP],
            functions[REPORT])


def write_table(instructions: dict[int, Instruction], functions: dict[str, int], path: Path):
    """The image as the C++ model reads it: the meter's addresses and the fetch path's shape, then
    each instruction with its registers as bits."""
    names = sorted({name for i in instructions.values() for name in i.loads_into | i.reads})
    if len(names) > 128:
        raise ValueError(f"{len(names)} register names, more than the C++ model holds")
    bit = {name: 1 << index for index, name in enumerate(names)}

    def mask(registers: frozenset[str]) -> str:
        value = sum(bit[name] for name in registers)
        return f"{value & (1 << 64) - 1:x} {value >> 64:x}"

    head = [*meter_addresses(functions), LINE_BYTES, CACHE_LINES, WAIT_STATES]
    lines = [" ".join(f"{value:x}" for value in head)]
    lines += [f"{address:x} {i.cycles:x} {mask(i.loads_into)} {mask(i.reads)} "
              f"{int(i.branches) | int(i.indirect) << 1:x}"
              for address, i in instructions.items()]
    path.write_text("\n".join(lines) + "\n")


def run_plugin(command: list[str], bench: str, table: Path, figures: Path, *options: str):
    """Boots the image for one bench under the plugin. One instruction to a block: QEMU's blocks
    then hold what runs, each instruction once, which -icount's rewinds of a block that touches a
    device would otherwise repeat."""
    plugin = ",".join([str(PLUGIN), f"table={table}", f"figures={figures}", *options])
    run = subprocess.run(command + ["-semihosting-config", f"enable=on,arg=bench,arg=={bench}",
                                    "-singlestep", "-plugin", plugin],
                         capture_output=True, text=True, errors="replace")
    if run.returncode:
        raise RuntimeError(f"the cycle model of {bench} failed: {run.stdout}{run.stderr}")


def walk(figures_text: str) -> list[list[tuple[int, int]]]:
    figures = []
    for line in figures_text.splitlines():
        numbers = [int(word) for word in line.split()[1:]]
        figures.append(list(zip(numbers[0::2], numbers[1::2])))
    return figures


def fast_model(command: list[str], bench: str, table: Path) -> list[list[tuple[int, int]]]:
    """For each figure that the bench reports, in the order it reports them, the modelled cycles
    and the instructions of each stretch between a meter's start and its stop since the figure
    before: the plugin's."""
    with tempfile.TemporaryDirectory() as folder:
        figures = Path(folder) / "figures"
        run_plugin(command, bench, table, figures)
        return walk(figures.read_text())


def model(command: list[str], bench: str,
          objdump: str = "arm-none-eabi-objdump") -> list[list[tuple[int, int]]]:
    """What `fast_model` gives, from this model in Python over the addresses of the instructions
    that the plugin saw run: the reference, for the tests."""
    image = Path(command[command.index("-kernel") + 1])
    instructions, functions = read_image(objdump, image)
    start, start_end, stop, report = meter_addresses(functions)
    with tempfile.TemporaryDirectory() as folder:
        table, addresses = Path(folder) / "table", Path(folder) / "addresses"
        write_table(instructions, functions, table)
        run_plugin(command, bench, table, Path(folder) / "figures", f"addresses={addresses}")
        figures, windows, metering, inside_start = [], [], False, False
        core = Core(instructions)
        with addresses.open() as lines:
            for line in lines:
                address = int(line, 16) & ~1
                cycles = core.step(address)
                if start <= address < start_end:
                    inside_start = True
                    continue
                if inside_start:
                    inside_start, metering = False, True
                    windows.append([0, 0])
                if address == stop:
                    metering = False
                elif address == report:
                    figures.append([tuple(window) for window in windows])
                    windows = []
                if metering:
                    windows[-1][0] += cycles
                    windows[-1][1] += 1
    return figures


UNIT = "cycles on the Cortex-M33 (modelled)"
# Half of a 16 ms frame for the first frame of any screen, which builds it as well as drawing it.
FIRST_FRAME = 1_280_000
BUDGETS = {
    # A steady frame of the front display; the GUI's tick is 8 ms.
    "graphics: focus timer counting, rendered and encoded": 150_000,
    "settings menu, back: a row move": 400_000,
}


def budget_of(figure: str) -> dict:
    if figure.endswith("first frame"):
        return {"at_most": FIRST_FRAME}
    return {"at_most": BUDGETS[figure]} if figure in BUDGETS else {}


def figures(pool, command: list[str], counted: dict[str, list],
            objdump: str = "arm-none-eabi-objdump"):
    """The modelled cycles of each bench's figures in instructions, beside them."""
    from figure import Figure

    def instructions(bench: str) -> list:
        return [f for f in counted[bench] if f.unit.startswith("instructions")]

    traced = [bench for bench in counted if instructions(bench)]
    if not traced:
        return  # an image whose benches count no instructions, only their stacks
    with tempfile.TemporaryDirectory() as folder:
        table = Path(folder) / "table"
        write_table(*read_image(objdump, Path(command[command.index("-kernel") + 1])), table)
        walked = pool.map(lambda bench: fast_model(command, bench, table), traced)
        for bench, modelled in zip(traced, walked):
            for figure, windows in zip(instructions(bench), modelled):
                yield Figure(figure.name, cycles_of(figure.value, windows), UNIT,
                             **budget_of(figure.name))


def cycles_of(reported: float, windows: list[tuple[int, int]]) -> int:
    """A figure is its meter's stretches summed or, where the bench reports the dearest of several
    meters, the dearest stretch; the meter's own instructions are within each stretch."""
    executed = sum(instructions for _, instructions in windows)
    if abs(executed - reported) <= 64 * len(windows) + reported // 100:
        return sum(cycles for cycles, _ in windows)
    return max(cycles for cycles, _ in windows)
