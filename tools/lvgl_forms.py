#!/usr/bin/python3
"""Compiles the firmware's screens once more, for syntax only, against the graphics library's
headers in the forms of the real library's: with LV_HIDE_PRIVATE_FIELDS, the fields that it keeps
private are out of reach. So a source that reads one, or that leans on something else that only
our headers give, fails here, without the real library at hand.

The screens are the firmware's sources outside lib/graphics that include its headers, as the
last build of the preset found them. Usage: lvgl_forms.py [PRESET] [--jobs N]
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIRMWARE_FOLDERS = ("applications/", "lib/", "targets/")
LIBRARY = "lib/graphics/"
DEFINE = "-DLV_HIDE_PRIVATE_FIELDS"


def objects_that_include_the_library(build: Path) -> set[str]:
    deps = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True,
                          text=True, check=True).stdout
    found, current = set(), None
    for line in deps.splitlines():
        if line and not line[0].isspace():
            current = line.split(":")[0]
        elif current and f"/{LIBRARY}api/" in line:
            found.add(current)
    return found


def syntax_only(command: str) -> list[str]:
    """The compiler's command for the object, without the object and its dependency file."""
    words, kept = shlex.split(command), []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT"):
            skip = True
        elif word not in ("-c", "-MD"):
            kept.append(word)
    return kept[:1] + ["-fsyntax-only", DEFINE] + kept[1:]


def screens(build: Path) -> list[tuple[str, list[str]]]:
    included = objects_that_include_the_library(build)
    found = []
    for entry in json.loads((build / "compile_commands.json").read_text()):
        source = os.path.relpath(entry["file"], ROOT)
        words = shlex.split(entry["command"])
        output = words[words.index("-o") + 1] if "-o" in words else ""
        if (source.startswith(FIRMWARE_FOLDERS) and not source.startswith(LIBRARY)
                and output in included):
            found.append((source, syntax_only(entry["command"])))
    return sorted(found)


# Reads a field that the real library keeps private: the check is only worth something while this
# fails to compile under it.
PROBE = """#include "lib/graphics/lvgl.h"
int32_t left_of(const lv_obj_t* obj) { return obj->coords.x1; }
"""


def probe_fails(command: list[str], build: Path) -> bool:
    words = [word for word in command if not word.endswith((".cpp", ".c"))]
    run = subprocess.run(words + ["-x", "c++", "-"], cwd=build, input=PROBE, capture_output=True,
                         text=True)
    return run.returncode != 0 and "coords" in run.stderr


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("preset", nargs="?", default="host")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    arguments = parser.parse_args()
    build = ROOT / "build" / arguments.preset

    sources = screens(build)
    if not sources:
        sys.exit(f"no source of {build} includes {LIBRARY}: build it first")

    if not probe_fails(sources[0][1], build):
        sys.exit(f"a read of a private field compiles with {DEFINE}: the check checks nothing")

    def check(item: tuple[str, list[str]]) -> tuple[str, subprocess.CompletedProcess]:
        source, command = item
        return source, subprocess.run(command, cwd=build, capture_output=True, text=True)

    with ThreadPoolExecutor(arguments.jobs) as pool:
        failed = [(source, run) for source, run in pool.map(check, sources) if run.returncode]
    for source, run in failed:
        print(f"{source}:\n{run.stderr}", file=sys.stderr)
    print(f"{len(sources) - len(failed)} of {len(sources)} screens' sources compile against the "
          "real library's header forms")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
