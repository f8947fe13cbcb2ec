#!/usr/bin/env python3
"""Builds the libFuzzer targets of tests/fuzz with clang, and runs them.

    tools/fuzz.py [TARGET...] [--time S] [--jobs N] [--smoke]

Each target starts from its committed seeds (tests/fuzz/corpus/NAME) and from what earlier runs
found (build/fuzz/corpus/NAME), with its format's words (tests/fuzz/dict/NAME.dict). A crash, a
leak, a sanitizer's report or a stop of the system (a failed check, a halt or reset of the core, a
request of 0 bytes or of more than the firmware's whole heap) fails the run and leaves its input
in build/fuzz/crashes/NAME. `--smoke` replays the seeds and tries a fixed number of inputs made
from them with a fixed seed, for the tests: on a fresh clone, the same inputs on every run (but
where a target's threads steer which inputs count as new), so that a test run fails for what
changed and not for what a search happened to find; searching is what a run with `--time` is for.
"""

import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "tests/fuzz"
BUILD = ROOT / "build/fuzz"
# The firmware's heap holds some 2.2 MB: one request beyond that exhausts it on the chip.
LIMITS = ["-malloc_limit_mb=2", "-rss_limit_mb=2048", "-timeout=10"]
# Some 4 s for the slowest target, a moment for most.
SMOKE_RUNS = 5000
SMOKE_SEED = 1
FINAL = re.compile(r"#(\d+)\s+DONE\s+cov: (\d+) ft: (\d+) corp: (\d+)")


def build(jobs: int) -> list[str]:
    if not (BUILD / "build.ninja").exists():
        subprocess.run(["cmake", "-S", SOURCE, "-B", BUILD, "-G", "Ninja", "--log-level=WARNING",
                        "-DCMAKE_C_COMPILER=/usr/bin/clang", "-DCMAKE_CXX_COMPILER=/usr/bin/clang++",
                        "-DCMAKE_C_COMPILER_LAUNCHER=ccache",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"], check=True,
                       stdout=subprocess.DEVNULL)
    built = subprocess.run(["cmake", "--build", BUILD, "--parallel", str(jobs)], text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if built.returncode != 0:
        sys.exit(built.stdout)
    return (BUILD / "targets.txt").read_text().split()


def run(name: str, seconds: int | None) -> tuple[str, bool, str]:
    """Fuzzes for `seconds`, or with the smoke's seed and number of inputs for None."""
    seeds = SOURCE / "corpus" / name
    found = BUILD / "corpus" / name
    crashes = BUILD / "crashes" / name
    for folder in (found, crashes):
        folder.mkdir(parents=True, exist_ok=True)
    length = ([f"-max_total_time={seconds}"] if seconds is not None else
              [f"-runs={SMOKE_RUNS}", f"-seed={SMOKE_SEED}"])
    command = [BUILD / f"fuzz_{name}", *LIMITS, *length, f"-artifact_prefix={crashes}/",
               "-print_final_stats=1"]
    dictionary = SOURCE / "dict" / f"{name}.dict"
    if dictionary.exists():
        command.append(f"-dict={dictionary}")
    # New finds go to the first folder; the seeds stay as they were committed.
    command += [found, seeds]
    log = BUILD / f"{name}.log"
    with log.open("wb") as output:
        status = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT).returncode
    text = log.read_text(errors="replace")
    final = FINAL.findall(text)
    if final:
        runs, cov, features, corpus = final[-1]
        summary = f"{int(runs):>11,} runs  cov {cov:>5}  ft {features:>6}  corpus {corpus}"
    else:
        summary = "no final statistics"
    if status != 0:
        artifacts = sorted(crashes.iterdir(), key=os.path.getmtime)
        where = artifacts[-1] if artifacts else log
        summary += f"\n    FAILED ({status}); input {where}, log {log}\n" + "\n".join(
            "    " + line for line in text.splitlines() if "ERROR" in line or "==zelpora==" in line)
    return name, status == 0, summary


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("targets", nargs="*")
    parser.add_argument("--time", type=int, default=60, help="seconds for each target")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("ZELPORA_JOBS", 4)))
    parser.add_argument("--smoke", action="store_true")
    options = parser.parse_args()

    known = build(options.jobs)
    unknown = [name for name in options.targets if name not in known]
    if unknown:
        print(f"unknown targets: {' '.join(unknown)}; there are: {' '.join(known)}")
        return 2
    names = options.targets or known
    seconds = None if options.smoke else options.time
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = list(pool.map(lambda name: run(name, seconds), names))
    for name, _, summary in results:
        print(f"{name:<16} {summary}")
    return 0 if all(ok for _, ok, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main())
