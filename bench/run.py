#!/usr/bin/python3
"""Prints one table of every figure beside its budget. An argument selects benches by name.

A bench is a case in bench/kernel/, or a module in bench/device/ whose `measure(start_device)`
yields figures; `start_device` is that of the device tests. "chip" is the Cortex-M33 image under
QEMU (bench/cortex/), "stacks" the stack report of the firmware (tools/stacks/).
"""

import importlib
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile
from collections.abc import Iterator
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor
from functools import partial
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tests" / "device"), str(ROOT / "tools")]

import cortex.cycles as cycles
from figure import Figure, number
from harness.device import DeviceFactory

PROGRAM = ROOT / "build" / "host" / "zelpora-bench"
# The same code without the charges that each of its blocks makes on the simulated core, whose
# instructions are no work of the code's: what callgrind counts.
COUNTED_PROGRAM = ROOT / "build" / "counted" / "zelpora-bench"
SIMULATOR = ROOT / "build" / "host" / "zelpora-sim"
FIRMWARE = ROOT / "build" / "firmware"

CHARGED = "charged on the simulated device: "  # bench/kernel/figures.h
CHARGE_WITHIN = 25  # % of the chip's cycles


def output_of(*command) -> str:
    result = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, errors="replace")
    if result.returncode:
        sys.exit(f"{command[-1]} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def kernel_cases() -> Iterator[str]:
    for line in output_of(PROGRAM, "--gtest_list_tests").splitlines():
        if line.startswith(" "):
            yield suite + line.split()[0]
        else:
            suite = line.split()[0]


def timed_case(case: str) -> Iterator[Figure]:
    yield from figure_lines(output_of(PROGRAM, f"--gtest_filter={case}"))


def counted_case(case: str) -> Iterator[Figure]:
    with tempfile.TemporaryDirectory() as folder:
        callgrind = ["--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={folder}/out"]
        output_of("valgrind", *callgrind, COUNTED_PROGRAM, f"--gtest_filter={case}")
        for dump in sorted(Path(folder).glob("out.*"), key=lambda path: int(path.suffix[1:])):
            text = dump.read_text(errors="replace")
            name, limit = re.search(r"Client Request: (.*)\t(.*)", text).groups()
            count = int(re.search(r"^totals: (\d+)", text, re.MULTILINE)[1])
            yield Figure(name, count, "instructions", at_most=float(limit))
    # What the simulated device charged for the same work, and the case's other figures.
    yield from figure_lines(output_of(PROGRAM, f"--gtest_filter={case}"))


def figure_lines(output: str) -> Iterator[Figure]:
    for line in output.splitlines():
        if line.startswith("figure\t"):
            _, name, value, unit, relation, limit = line.split("\t")
            key = {"<=": "at_most", ">=": "at_least"}.get(relation)
            budget = {key: float(limit)} if key else {}
            yield Figure(name, float(value), unit, **budget)


def thread_stacks() -> Iterator[Figure]:
    """Each thread's static bound on the Cortex-M33, beside its declared stack."""
    output = output_of(sys.executable, ROOT / "tools" / "stacks" / "report.py", FIRMWARE, "--figures")
    yield from (figure for figure in figure_lines(output) if figure.value >= 0)


def chip_benches() -> Iterator[Figure]:
    """The hot paths as Cortex-M33 code under QEMU, counted in instructions, and what each bench's
    thread used of its stack there beside the static bound of its code. Each bench source has an
    image of its own (bench/cortex/), whose benches each boot alone; the stack report reads each
    image in a process of its own while the cycle model follows the benches."""
    jobs = int(os.environ.get("ZELPORA_JOBS", os.cpu_count() or 1))
    commands = [json.loads(image.read_text())["command"]
                for image in sorted(FIRMWARE.glob("bench-*.json"))]
    spawn = multiprocessing.get_context("spawn")
    with ThreadPoolExecutor(jobs) as pool, ThreadPoolExecutor(len(commands)) as images, \
            ProcessPoolExecutor(max(1, min(len(commands), jobs // 2)), mp_context=spawn) as reports:
        outputs = list(images.map(lambda command: bench_outputs(pool, command, kernel_of(command).name),
                                  commands))
        bounds = [reports.submit(stack_bounds, str(kernel_of(command)), "".join(output.values()))
                  for command, output in zip(commands, outputs)]
        for command, output, bound in zip(commands, outputs, bounds):
            yield from figure_lines("".join(output.values()))
            yield from cycles.figures(pool, command, {name: list(figure_lines(text))
                                                      for name, text in output.items()})
            for row in bound.result():
                yield stack_figure(*row)


def kernel_of(command: list[str]) -> Path:
    return Path(command[command.index("-kernel") + 1])


def bench_outputs(pool: ThreadPoolExecutor, command: list[str], image: str) -> dict[str, str]:
    """What each bench of an image prints, by its name. Each bench on a boot of its own finds the
    heap as every other does, whichever ran before."""
    def boot(*words: str) -> str:
        # QEMU writes what the image prints through semihosting to its standard error.
        arguments = ",".join(f"arg={word}" for word in ("bench", *words))
        run = subprocess.run(command + ["-semihosting-config", f"enable=on,{arguments}"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors="replace")
        if run.returncode or "\nfailed\t" in "\n" + run.stdout:
            sys.exit(f"the benches of {image} failed:\n{run.stdout}")
        return run.stdout

    names = re.findall(r"^bench\t(\S+)$", boot("list"), re.MULTILINE)
    return dict(zip(names, pool.map(lambda name: boot(f"={name}"), names)))


def stack_bounds(kernel: str, output: str) -> list[tuple[str, int, int | None, tuple[str, ...]]]:
    """Each stack mark that an image's benches printed, with its static bound in the image's graph
    and what leaves that bound unproven."""
    sys.path.insert(0, str(ROOT / "tools" / "stacks"))
    from report import case_bound, load, started_bound

    analysis = load(FIRMWARE, Path(kernel))
    rows = []
    for bench, used, thread in re.findall(r"^stack\t(\S+)\t(\d+)\t\d+\t(.*)$", output,
                                          re.MULTILINE):
        # A bench that does a thread's work is bound by that thread's rules.
        bound = case_bound(analysis, rf"(^|::)bench_{bench}\(\)$", "bench/cortex/runner.cpp",
                           thread or f"bench {bench}")
        rows.append((bench, int(used), bound.depth, tuple(sorted(bound.unsound))))
    # A thread that the firmware's own code makes for a bench (the runner's app thread) is bound as
    # that thread of the firmware is, in the bench's image, once the benches' own are.
    for bench, used, thread in re.findall(r"^thread\t(\S+)\t(\d+)\t\d+\t(.+)$", output,
                                          re.MULTILINE):
        bound = started_bound(analysis, FIRMWARE, thread)
        rows.append((f"{bench}, {thread}", int(used), bound.depth, tuple(sorted(bound.unsound))))
    return rows


def stack_figure(bench: str, used: int, depth: int | None, unsound: tuple[str, ...]) -> Figure:
    # A bound with a gap proves nothing: its figure misses, and the gaps are named.
    for gap in unsound:
        print(f"the static bound of {bench} is not proven: {gap}", file=sys.stderr)
    name = f"{bench}, unproven" if unsound else bench
    return Figure(f"stack on QEMU beside its static bound: {name}", used, "bytes",
                  at_most=0 if unsound else depth)


def charge_beside_chip(figures: list[Figure]) -> Iterator[Figure]:
    """The cycles that the simulated device charged for a chip bench's work, as a share of the
    cycles that the model gives the chip for it."""
    chip = {figure.name: figure.value for figure in figures if figure.unit == cycles.UNIT}
    # The device draws a screen on both displays at once, where the chip's benches draw each alone.
    for name in [name for name in chip if ", front: " in name]:
        back = name.replace(", front: ", ", back: ")
        if back in chip:
            chip[name.replace(", front: ", ", both: ")] = chip[name] + chip[back]
    for figure in figures:
        name = figure.name.removeprefix(CHARGED)
        if figure.name.startswith(CHARGED) and name in chip:
            share = 100 * figure.value / chip[name]
            yield Figure(f"charged beside the chip: {name}", share, "% of its cycles",
                         at_most=100 + CHARGE_WITHIN, at_least=100 - CHARGE_WITHIN)


def device_module(name: str) -> Iterator[Figure]:
    with tempfile.TemporaryDirectory() as folder, DeviceFactory(SIMULATOR, Path(folder)) as start:
        yield from importlib.import_module(f"device.{name}").measure(start)


def main() -> None:
    cases = list(kernel_cases())
    # The host's instruction counts, then the chip's beside them, then the rest.
    benches = {case: partial(counted_case, case) for case in cases if case.startswith("Counted")}
    benches["chip"] = chip_benches
    benches["stacks"] = thread_stacks
    benches |= {case: partial(timed_case, case) for case in cases if case not in benches}
    for module in sorted((ROOT / "bench" / "device").glob("*.py")):
        benches[module.stem] = partial(device_module, module.stem)

    print(f"{'figure':<62} {'measured':>10} {'':<30} budget")
    measured = []
    for name, measure in benches.items():
        if re.search("|".join(sys.argv[1:]), name, re.IGNORECASE):
            measured += map(print_row, measure())
    measured += map(print_row, charge_beside_chip(measured))
    missed = [figure.name for figure in measured if figure.missed]
    if missed:
        sys.exit(f"{len(missed)} of {len(measured)} figures missed their budgets")


def print_row(figure: Figure) -> Figure:
    verdict = "  MISSED" if figure.missed else ""
    row = f"{figure.name:<62} {number(figure.value):>10} {figure.unit:<30} {figure.budget}"
    print((row + verdict).rstrip(), flush=True)
    return figure


if __name__ == "__main__":
    main()
