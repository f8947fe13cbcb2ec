#!/usr/bin/python3
"""Links the objects of firmware.rsp into one and hides its symbols. Runs in the build folder.

The firmware and the simulator share a process but not a heap. Each gets its own copy of every
template and of operator new, and the firmware may call only what imports.txt lists.
"""

import subprocess
import sys
from fnmatch import fnmatchcase
from pathlib import Path

PORT = Path(__file__).resolve().parent
LINKED = "firmware_linked.o"
ENTRY_POINTS = ["firmware_main", "kVectorTable"]
# operator new and delete, std::__throw_* and the C++ ABI's hooks: the host has its own.
REPLACEMENTS = ("_Znw", "_Zna", "_Zdl", "_Zda", "_ZSt", "__cxa_")


def output_of(*command) -> str:
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    return result.stdout if result.returncode == 0 else sys.exit(1)


def check_imports(imports: list[str]) -> None:
    lines = (PORT / "imports.txt").read_text().splitlines()
    allowed = [pattern for line in lines if not line.startswith("#") for pattern in line.split()]
    strays = [name for name in imports if not any(fnmatchcase(name, p) for p in allowed)]
    if strays:
        names = output_of("c++filt", *strays)
        sys.exit(f"Not defined by the firmware, nor listed in ports/host/imports.txt:\n{names}")


def check_no_constructors(names: list[str]) -> None:
    constructors = [name for name in names if name.startswith("_GLOBAL__sub_I")]
    if constructors:
        sys.exit(f"A global needs a constructor or destructor; make it constinit: {constructors}")


def keep_only(names: list[str], result: str) -> subprocess.Popen:
    listing = Path(result).with_suffix(".symbols")
    listing.write_text("\n".join(names) + "\n")
    return subprocess.Popen(["objcopy", f"--keep-global-symbols={listing}", LINKED, result])


def main() -> int:
    script = PORT / "prelink.ld"
    output_of("ld", "-r", "--force-group-allocation", "-T", script, "@firmware.rsp", "-o", LINKED)
    symbols = [line.split()[:2] for line in output_of("nm", "-P", "-p", LINKED).splitlines()]
    check_imports([name for name, kind in symbols if kind == "U"])
    if "--sanitized" not in sys.argv:  # ASan registers each file's globals in a constructor
        check_no_constructors([name for name, _ in symbols])

    ordinary = [n for n, kind in symbols if kind in "TDBR" and not n.startswith(REPLACEMENTS)]
    copies = [keep_only(ENTRY_POINTS, "firmware.o"), keep_only(ordinary, "firmware_open.o")]
    return max([copy.wait() for copy in copies])


if __name__ == "__main__":
    sys.exit(main())
