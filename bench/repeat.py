#!/usr/bin/python3
"""Whether the chip's figures repeat: `./dev bench repeat [--leave-out SOURCE]`.

Three builds of the bench images give their figures: build/firmware as `./dev bench` left it, the
same sources built again from nothing in build/repeat with an empty compiler cache, and that second
folder once more with one bench's source left out of the shared image (ZELPORA_BENCH_LEAVE_OUT).
The first two must hold the same bytes in every image and give the same instructions, modelled
cycles and stack marks; the third must give every other bench's instructions and stack marks as
the second does, and shows how its modelled cycles moved. Each bench of each image runs on a boot
of its own, so this takes some minutes a build.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import run
from cortex import cycles

ROOT = run.ROOT
FIRST = run.FIRMWARE
SECOND = ROOT / "build" / "repeat"
IMAGES = ("cortex", "web", "card")
JOBS = int(os.environ.get("ZELPORA_JOBS", os.cpu_count() or 1))
# A bench whose source leaves the shared image by default: the first in its link order, so that all
# the benches' code after it would move with it.
LEAVE_OUT = "access_key.cpp"


def build(folder: Path, cache: Path, *options: str, fresh: bool = False) -> None:
    """Builds the bench images in `folder`, compiling with the compiler cache in `cache`."""
    if fresh:
        shutil.rmtree(folder, ignore_errors=True)
    if fresh or options:
        configure = ["cmake", "--preset", "firmware", "-B", str(folder), "--log-level=WARNING",
                     *options]
        run.output_of(*configure)
    targets = [f"zelpora-bench-{image}" for image in IMAGES]
    # An empty cache compiles every object again, and as a build always does: through the cache,
    # which makes the paths that macros see relative.
    environment = os.environ | {"CCACHE_DIR": str(cache)}
    result = subprocess.run(["cmake", "--build", str(folder), "--parallel", str(JOBS), "--target",
                             *targets], cwd=ROOT, env=environment, capture_output=True, text=True)
    if result.returncode:
        sys.exit(f"the build in {folder} failed:\n{result.stdout}{result.stderr}")


def image_of(folder: Path, image: str) -> Path:
    return folder / "bench" / "cortex" / f"zelpora-bench-{image}.elf"


def loaded_bytes(elf: Path) -> dict[str, bytes]:
    """What the image puts in the board's memories, section by section."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch) / "image"
        subprocess.run(["arm-none-eabi-objcopy", "--only-section=.vectors", "--only-section=.text",
                        "--only-section=.data", "--only-section=.init_array", str(elf), str(copy)],
                       check=True)
        listing = run.output_of("arm-none-eabi-objdump", "-h", str(copy))
        sections = {}
        for name in re.findall(r"^\s*\d+ (\S+)\s", listing, re.MULTILINE):
            out = Path(scratch) / name.strip(".")
            subprocess.run(["arm-none-eabi-objcopy", "-O", "binary", f"--only-section={name}",
                            str(elf), str(out)], check=True)
            sections[name] = out.read_bytes()
        return sections


def figures_of(pool: ThreadPoolExecutor, folder: Path, image: str) -> dict[tuple, float]:
    """Every figure that the image's benches give, by bench, name and unit, with each bench's stack
    mark."""
    command = run.json.loads((folder / f"bench-{image}.json").read_text())["command"]

    outputs = run.bench_outputs(pool, command, str(image_of(folder, image)))
    counted = {name: list(run.figure_lines(text)) for name, text in outputs.items()}
    found, bench_of = {}, {}
    for bench, text in outputs.items():
        for figure in counted[bench]:
            found[(bench, figure.name, figure.unit)] = figure.value
            bench_of[figure.name] = bench
        for used in re.findall(r"^stack\t\S+\t(\d+)\t", text, re.MULTILINE):
            found[(bench, "stack on QEMU", "bytes")] = int(used)
    for figure in cycles.figures(pool, command, counted):
        found[(bench_of[figure.name], figure.name, figure.unit)] = figure.value
    return found


def compare(title: str, first: dict, second: dict, left_out: set[str] = frozenset(),
            informative: str = "") -> bool:
    """Prints each figure that differs, but those of the benches left out of the second; true if
    none does but those in the unit `informative`, which are shown with their share."""
    print(f"\n{title}")
    same = True
    for key in sorted(first.keys() | second.keys()):
        if key[0] in left_out and key not in second:
            continue
        one, two = first.get(key), second.get(key)
        if one == two:
            continue
        moved = f"  {key[1]} ({key[2]}): {show(one)} -> {show(two)}"
        if key[2] == informative and one and two:
            print(f"{moved} ({100 * (two - one) / one:+.3f} %)")
        else:
            same = False
            print(moved)
    units = {}
    for _, _, unit in first.keys() & second.keys():
        units[unit] = units.get(unit, 0) + 1
    print("  compared: " + ", ".join(f"{count} in {unit}" for unit, count in sorted(units.items())))
    print(("  the same" + (f" but for {informative}" if informative else "")) if same
          else "  DIFFERENT")
    return same


def show(value) -> str:
    return "absent" if value is None else f"{value:,.0f}"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--leave-out", default=LEAVE_OUT, metavar="SOURCE",
                        help=f"the bench source that the third build leaves out ({LEAVE_OUT})")
    parser.add_argument("--reuse", action="store_true",
                        help="build the second folder on what it holds instead of from nothing")
    arguments = parser.parse_args()

    with ThreadPoolExecutor(JOBS) as pool, tempfile.TemporaryDirectory() as cache:
        print(f"figures of {FIRST.relative_to(ROOT)}", flush=True)
        first = {image: figures_of(pool, FIRST, image) for image in IMAGES}

        print(f"a second build in {SECOND.relative_to(ROOT)}", flush=True)
        build(SECOND, Path(cache), "-DZELPORA_BENCH_LEAVE_OUT=", fresh=not arguments.reuse)
        same = True
        for image in IMAGES:
            one, two = loaded_bytes(image_of(FIRST, image)), loaded_bytes(image_of(SECOND, image))
            differing = [name for name in one.keys() | two.keys() if one.get(name) != two.get(name)]
            print(f"zelpora-bench-{image}.elf: " + (f"sections {', '.join(sorted(differing))} differ"
                                                    if differing else "the same bytes"))
            same &= not differing
        second = {image: figures_of(pool, SECOND, image) for image in IMAGES}
        for image in IMAGES:
            same &= compare(f"zelpora-bench-{image}: two builds", first[image], second[image])

        print(f"\nthe second build without {arguments.leave_out}", flush=True)
        build(SECOND, Path(cache), f"-DZELPORA_BENCH_LEAVE_OUT={arguments.leave_out}")
        without = figures_of(pool, SECOND, "cortex")
        build(SECOND, Path(cache), "-DZELPORA_BENCH_LEAVE_OUT=")
        source = (ROOT / "bench" / "cortex" / arguments.leave_out).read_text()
        left_out = set(re.findall(r"^BENCH_CASE(?:_ON)?\((\w+),", source, re.MULTILINE))
        print(f"  its benches: {', '.join(sorted(left_out))}")
        # The code that only the left-out bench called leaves its library's block, and what follows
        # it there moves in the cache: the modelled cycles are shown, not held.
        same &= compare(f"zelpora-bench-cortex: without {arguments.leave_out}", second["cortex"],
                        without, left_out, informative=cycles.UNIT)
    sys.exit(0 if same else 1)


if __name__ == "__main__":
    main()
