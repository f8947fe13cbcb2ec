"""Every thread that the device runs has its row in the stack report, with the stack it has. The
report reads what a build compiled; the simulator's build compiled the same firmware."""

import re
import sys
import time
from pathlib import Path

from harness.device import wait_for
from harness.shell import SERVICES_STARTED_S, Shell

ROOT = Path(__file__).resolve().parents[2]
# A row of `top`: its application, its name (which may hold spaces), its state, priority, stack's
# start and size.
ROW = re.compile(r"^\S+ +(.+?) +(?:Ready|Running|Blocked|Suspended|Deleted|Invalid) +\d+ +"
                 r"0x[0-9a-f]+ +(\d+)", re.MULTILINE)


def report_rows(build: Path) -> dict[str, set[int]]:
    """The threads that the stack report finds in what `build` compiled, and their stacks."""
    sys.path.insert(0, str(ROOT / "tools" / "stacks"))
    from report import sources_of
    from threads import named_threads, table_threads

    rows = {}
    found = table_threads(build / "generated" / "applications.cpp", ROOT)
    for thread in found + named_threads(ROOT, sources_of(build)):
        rows.setdefault(thread.name, set()).add(thread.stack)
    return rows


def running(shell: Shell) -> set[tuple[str, int]]:
    return {(name, int(stack)) for name, stack in ROW.findall(shell.run("top 0"))}


def test_each_running_thread_has_its_row_in_the_stack_report(request, device, shell):
    rows = report_rows(Path(request.config.getoption("--sim")).resolve().parent)
    device.skip_greeting()
    time.sleep(SERVICES_STARTED_S)
    seen = running(shell)
    # The threads that come with work: apps, and a shell command beside another session.
    for appid, name in [("settings_menu", "Settings menu"), ("apps_menu", "AppsMenu"),
                        ("about", "About")]:
        shell.run(f"loader open {appid}")
        device.expect_log(f"Starting {name}")
        seen |= running(shell)
        # An app that has only just started may not take the signal yet.
        wait_for(lambda: "stopped successfully" in shell.run("loader kill"), f"{name} to stop",
                 pause=lambda: time.sleep(0.1))
        device.expect_log("Application stopped")
    with Shell(device) as other:
        other.start("log debug")
        seen |= running(shell)
    assert {"Settings menu", "AppsMenu", "About", "log", "top"} <= {name for name, _ in seen}

    # A shell command's thread is named as the command is; its row says so.
    missing = {(name, stack) for name, stack in seen
               if stack not in rows.get(name, set()) | rows.get(f"command {name}", set())}
    assert not missing, f"threads that run with no row of that stack: {sorted(missing)}"
