#!/usr/bin/python3
"""Walks a new simulated device through the launcher's and the settings editor's screens, with
long names and deep groups, and writes them as one sheet.

    tools/screens/apps_sheet.py [apps-screens.png]

Each tile is the matrix above the OLED, both enlarged, with the screen's name under them.
"""

import subprocess
import sys
import tempfile
from pathlib import Path


ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "device"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.device import DeviceFactory  # noqa: E402
from settings_sheet import move, save_sheet, walk  # noqa: E402

APPS = ROOT / "tests" / "apps"

#: Name, then the moves from the screen before, from the apps menu's list on: the list holds the
#: apps in the order installed.
WALK = [
    ("List, a long name", [2]),
    ("Start, a long name", ["ok"]),
    ("List, one long word", ["back", -5, 1]),
    ("Start, one long word", ["ok"]),
    ("Setup", [1, "ok"]),
    ("Setup, scrolled", [3]),
    ("Setup, at its end", [1]),
    ("Group", ["ok"]),
    ("Group, 2 deep", ["ok"]),
    ("Group, 3 deep", ["ok"]),
    ("Group, 4 deep", ["ok"]),
    ("Set up via", ["ok"]),
    ("Running", ["back", "back", "back", "back", "back", "back", -1, "ok"]),
]


def install(device, folder: Path) -> None:
    package = subprocess.run(["tar", "czf", "-", "-C", folder.parent, folder.name],
                             check=True, capture_output=True).stdout
    key = device.usb.post("/api/apps/stage", data=package).json()["install_key"]
    assert device.usb.post("/api/apps/install", params={"install_key": key}).status == 200


def main() -> None:
    output = Path(sys.argv[1] if len(sys.argv) > 1 else "apps-screens.png")
    with tempfile.TemporaryDirectory() as folder:
        with DeviceFactory(ROOT / "build" / "host" / "zelpora-sim", Path(folder)) as factory:
            device = factory()
            device.skip_greeting()
            for app in ("sample", "deep", "forecaster"):
                install(device, APPS / app)
            device.set_board(switch="apps")
            device.expect_log("Starting AppsMenu")
            device.advance(1500)
            move(device, "ok")
            tiles = walk(device, WALK)
    save_sheet(tiles, output)


if __name__ == "__main__":
    main()
