#!/usr/bin/python3
"""The stack report on a small image of its own: a service whose function holds a 4 KiB array
fails the check by name, and passes once the array is small."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

REPORT = Path(__file__).resolve().parent / "report.py"
COMPILE = ["arm-none-eabi-g++", "-mcpu=cortex-m33", "-mthumb", "-Os", "-fno-exceptions",
           "-ffunction-sections",
           "-fstack-usage", "-fcallgraph-info=su"]

SOURCE = """
#include <cstdint>
[[gnu::noinline]] void fill(volatile char* buffer, int size) {
    for (int i = 0; i < size; ++i) buffer[i] = char(i);
}
[[gnu::noinline]] int deep() {
    volatile char buffer[ARRAY_BYTES];
    fill(buffer, ARRAY_BYTES);
    return buffer[7];
}
int32_t big_srv(void*) { return deep(); }
int32_t small_srv(void*) { return 0; }
// As in the firmware, a table holds the entries.
int32_t (*const volatile services[])(void*) = {big_srv, small_srv};
extern "C" [[noreturn]] void entry() {
    for (auto service : services) service(nullptr);
    for (;;) {}
}
"""

TABLE = """
constinit const PellarnInternalApplication PELLARN_SERVICES[] = {
    {big_srv, "BigSrv", "big", 2048, PellarnInternalApplicationFlagDefault},
    {small_srv, "SmallSrv", "small", 1024, PellarnInternalApplicationFlagDefault},
};
"""


def check(array_bytes: int) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        (folder / "fixture.cpp").write_text(SOURCE)
        command = COMPILE + [f"-DARRAY_BYTES={array_bytes}", "-o", "fixture.cpp.obj", "-c",
                             "fixture.cpp"]
        subprocess.run(command, cwd=folder, check=True)
        subprocess.run(["arm-none-eabi-g++", "-nostdlib", "-Wl,--gc-sections,-e,entry",
                        "fixture.cpp.obj", "-o", "zelpora.elf"], cwd=folder, check=True)
        (folder / "compile_commands.json").write_text(json.dumps([{
            "directory": str(folder), "command": " ".join(command),
            "file": str(folder / "fixture.cpp")}]))
        (folder / "generated").mkdir()
        (folder / "generated" / "applications.cpp").write_text(TABLE)
        return subprocess.run([sys.executable, REPORT, folder, "--check"], capture_output=True,
                              text=True)


def main() -> None:
    over = check(4096)
    assert over.returncode == 1, over.stdout + over.stderr
    assert "stack of BigSrv" in over.stdout and "SmallSrv" not in over.stdout, over.stdout
    within = check(64)
    assert within.returncode == 0, within.stdout + within.stderr
    print("ok")


if __name__ == "__main__":
    main()
