#!/usr/bin/python3
"""Whether the chip's figures repeat: `./dev bench repeat [--leave-out SOURCE]`.

Three builds of the bench images: build/firmware as `./dev bench` left it, the same sources built
again from nothing in build/repeat with an empty compiler cache, and that second folder once more
with one bench source left out (ZELPORA_BENCH_LEAVE_OUT), which then builds no image. The first two
must hold the same bytes in every image and give the same instructions, modelled cycles and stack
marks; in the third, every other image must hold the bytes that it held in the second, and so give
its figures again. Each bench of each image runs on a boot of its own, so this takes some minutes.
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
JOBS = int(os.environ.get("ZELPORA_JOBS", os.cpu_count() or 1))
# The bench source that the third build leaves out by default: the one that brings the most code of
# the libraries that others use too.
LEAVE_OUT = "state_stream.cpp"


def build(folder: Path, cache: Path, *options: str, fresh: bool = False) -> None:
    """Builds the bench images in `folder`, compiling with the compiler cache in `cache`."""
    if fresh:
        shutil.rmtree(folder, ignore_errors=True)
    if fresh or options:
        configure = ["cmake", "--preset", "firmware", "-B", str(folder), "--log-level=WARNING",
                     *options]
        run.output_of(*configure)
    targets = ["bench_images"]
    # An empty cache compiles every object again, and as a build always does: through the cache,
    # which makes the paths that macros see relative.
    environment = os.environ | {"CCACHE_DIR": str(cache)}
    result = subprocess.run(["cmake", "--build", str(folder), "--parallel", str(JOBS), "--target",
                             *targets], cwd=ROOT, env=environment, capture_output=True, text=True)
    if result.returncode:
        sys.exit(f"the build in {folder} failed:\n{result.stdout}{result.stderr}")


def images_of(folder: Path) -> list[str]:
    """The bench images that a build folder describes, by name."""
    return sorted(path.name.removeprefix("bench-").removesuffix(".json")
                  for path in folder.glob("bench-*.json")
                  if image_of(folder, path.name.removeprefix("bench-").removesuffix(".json")).exists())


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


def same_bytes(image: str, one: dict[str, bytes], two: dict[str, bytes]) -> bool:
    differing = sorted(name for name in one.keys() | two.keys() if one.get(name) != two.get(name))
    print(f"zelpora-bench-{image}.elf: " + (f"sections {', '.join(differing)} differ"
                                            if differing else "the same bytes"))
    return not differing


def compare(title: str, first: dict, second: dict) -> bool:
    """Prints each figure that differs; true if none does."""
    print(f"\n{title}")
    same = True
    for key in sorted(first.keys() | second.keys()):
        one, two = first.get(key), second.get(key)
        if one != two:
            same = False
            print(f"  {key[1]} ({key[2]}): {show(one)} -> {show(two)}")
    units = {}
    for _, _, unit in first.keys() & second.keys():
        units[unit] = units.get(unit, 0) + 1
    print("  compared: " + ", ".join(f"{count} in {unit}" for unit, count in sorted(units.items())))
    print("  the same" if same else "  DIFFERENT")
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
        images = images_of(FIRST)
        first = {image: figures_of(pool, FIRST, image) for image in images}

        print(f"a second build in {SECOND.relative_to(ROOT)}", flush=True)
        build(SECOND, Path(cache), "-DZELPORA_BENCH_LEAVE_OUT=", fresh=not arguments.reuse)
        same = True
        for image in images:
            same &= same_bytes(image, loaded_bytes(image_of(FIRST, image)),
                               loaded_bytes(image_of(SECOND, image)))
        second = {image: figures_of(pool, SECOND, image) for image in images}
        for image in images:
            same &= compare(f"zelpora-bench-{image}: two builds", first[image], second[image])

        print(f"\nthe second build without {arguments.leave_out}", flush=True)
        before = {image: loaded_bytes(image_of(SECOND, image)) for image in images}
        for elf in (SECOND / "bench" / "cortex").glob("zelpora-bench-*.elf"):
            elf.unlink()
        build(SECOND, Path(cache), f"-DZELPORA_BENCH_LEAVE_OUT={arguments.leave_out}")
        left = images_of(SECOND)
        for image in images:
            if image in left:
                same &= same_bytes(image, before[image], loaded_bytes(image_of(SECOND, image)))
            else:
                print(f"zelpora-bench-{image}.elf: not built")
        same &= len(images) - len(left) == 1
        build(SECOND, Path(cache), "-DZELPORA_BENCH_LEAVE_OUT=")
    sys.exit(0 if same else 1)


if __name__ == "__main__":
    main()
