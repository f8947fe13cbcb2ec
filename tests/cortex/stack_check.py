#!/usr/bin/python3
"""Runs the runtime's cases under QEMU and holds what each case's thread used of its stack, as the
kernel's paint shows it, against the static bound of the same code.

    stack_check.py BUILD_FOLDER QEMU_COMMAND...
"""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "stacks"))

from report import case_bound, load  # noqa: E402


def main() -> None:
    build, command = Path(sys.argv[1]), sys.argv[2:]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    sys.stdout.write(run.stdout)
    if run.returncode:
        sys.exit(run.returncode)

    analysis = load(build, Path(command[command.index("-kernel") + 1]))
    over = []
    for case, used in re.findall(r"^stack\t(\S+)\t(\d+)$", run.stdout, re.MULTILINE):
        body = rf"(^|::){re.escape(case.replace('.', '_'))}\(\)$"
        bound = case_bound(analysis, body, "tests/cortex/runner.cpp")
        print(f"{case:<60} used {int(used):>5} of a bound of {bound.depth}")
        for gap in bound.unsound:
            print(f"    not proven: {gap}")
        if bound.depth is None or bound.unsound or int(used) > bound.depth:
            over.append(case)
    if over:
        sys.exit(f"the static bound misses what these used on QEMU, or leaves it unproven: {', '.join(over)}")


if __name__ == "__main__":
    main()
