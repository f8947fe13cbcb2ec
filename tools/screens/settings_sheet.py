#!/usr/bin/python3
"""Walks a new simulated device through every settings screen, and writes them as one sheet.

    tools/screens/settings_sheet.py [docs/settings-screens.png]

Each tile is the matrix above the OLED, both enlarged, with the screen's name under them.
"""

import sys
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageDraw

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "device"))

from harness.device import DeviceFactory  # noqa: E402

FRONT_SCALE, BACK_SCALE, GAP, CAPTION = 4, 2, 6, 16
COLUMNS = 5
PAPER = "#262A31"
WORKSHOP = {"ssid": "Workshop", "password": "workshop-wifi", "security": "WPA2",
            "ip_config": {"ip_method": "dhcp"}}

def silence_matter(device) -> None:
    device.control("POST", "/radio/fault", json={"channel": "matter", "silent": True})


def hear_matter(device) -> None:
    device.control("POST", "/radio/fault", json={"channel": "matter"})


def commission(device) -> None:
    """A hub that pairs with the code that the device offers."""
    codes = device.usb.post("/api/smart_home/pairing").json()
    device.control("POST", "/matter/commission", json={"code": codes["qr_code"]})


#: Name, then the moves from the screen before: a button, a number of encoder steps, or a call.
WALK = [
    ("Title card", []),
    ("Menu", ["ok"]),
    ("Menu, further down", [9]),
    ("About", ["ok"]),
    ("General", ["ok"]),
    ("Firmware", ["back", 1, "ok"]),
    ("Compliance", ["back", 1, "ok"]),
    ("Open-source libraries", ["back", 1, "ok"]),
    ("A library", ["ok"]),
    ("System", ["back", "back", "back", -1, "ok"]),
    ("System, power", ["ok"]),
    ("System, unplug USB", ["ok"]),
    ("System, power page", ["back", 2, "ok"]),
    ("System, factory reset", ["back", "back", 2, "ok"]),
    ("Firmware", ["back", "back", -1, "ok"]),
    ("Firmware, version", [1, "ok"]),
    ("Firmware, settings", ["back", 1, "ok"]),
    ("Time", ["back", "back", -1, "ok"]),
    ("Time zones", ["ok"]),
    ("Time format", ["back", 1, "ok"]),
    ("Time format, editing", ["ok"]),
    ("Brightness", ["ok", "back", "back", -1, "ok"]),
    ("Brightness, manual", ["ok", -1, "ok"]),
    ("Sound", ["back", -1, "ok"]),
    ("Bluetooth, pairing", ["back", -4, "ok"]),
    ("Bluetooth, paired", [lambda device: device.control("POST", "/phone/connect")]),
    ("Bluetooth, forget", ["w3500", "ok"]),
    ("Bluetooth, confirm", ["ok"]),
    ("Wi-Fi, not set up", ["ok", 1, "ok"]),
    ("Wi-Fi, joined", [lambda device: device.usb.post("/api/wifi/connect", json=WORKSHOP)]),
    ("Wi-Fi, menu", ["ok"]),
    ("Wi-Fi, address", ["ok"]),
    ("Wi-Fi, forget", ["back", 1, "ok"]),
    ("Smart home", ["back", "back", "back", 1, "ok"]),
    ("Smart home, codes", ["ok"]),
    ("Account, connecting", ["back", "back", 1, "ok"]),
    ("Firmware, checking", ["back", 4, "ok", "ok"]),
    ("Firmware, unable to check", [lambda device: time.sleep(11)]),  # The network's time
    ("System, restart", ["w3500", "back", 1, "ok", "ok", 1, "ok"]),
    ("System, Dev mode", ["back", "back", 1, "ok"]),
    ("System, Dev mode on", ["ok", 1, "ok"]),
    ("Debug apps", ["back", "back", 2, "ok"]),
    ("Smart home, contact support", [silence_matter, "back", -8, "ok", "ok", "w6000"]),
    ("Smart home, connected", [hear_matter, "back", "ok", commission, "w3000"]),
    ("Smart home, forget", ["back"]),
]


def move(device, step) -> None:
    if callable(step):
        step(device)
    elif isinstance(step, int):
        device.turn(step)
    elif step.startswith("w"):
        device.advance(int(step[1:]))
    else:
        device.press(step)
    device.advance(600)


def tile(device, name: str) -> Image.Image:
    front, back = device.front().convert("RGB"), device.back().convert("RGB")
    front = front.resize((front.width * FRONT_SCALE, front.height * FRONT_SCALE), Image.NEAREST)
    back = back.resize((back.width * BACK_SCALE, back.height * BACK_SCALE), Image.NEAREST)
    picture = Image.new("RGB", (back.width, front.height + GAP + back.height + CAPTION), PAPER)
    picture.paste(front, (0, 0))
    picture.paste(back, (0, front.height + GAP))
    ImageDraw.Draw(picture).text((2, picture.height - CAPTION + 2), name, fill="white")
    return picture


def walk(device, steps_to_each: list) -> list[Image.Image]:
    """A tile of each screen of the table, reached by its steps from the one before."""
    tiles = []
    for name, steps in steps_to_each:
        for step in steps:
            move(device, step)
        tiles.append(tile(device, name))
    return tiles


def save_sheet(tiles: list[Image.Image], output: Path) -> None:
    width, height = tiles[0].size
    rows = -(-len(tiles) // COLUMNS)
    sheet = Image.new("RGB", (COLUMNS * (width + GAP) + GAP, rows * (height + GAP) + GAP), PAPER)
    for index, picture in enumerate(tiles):
        x, y = index % COLUMNS, index // COLUMNS
        sheet.paste(picture, (GAP + x * (width + GAP), GAP + y * (height + GAP)))
    sheet.save(output, optimize=True)
    print(output)


def main() -> None:
    output = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "docs" / "settings-screens.png")
    with tempfile.TemporaryDirectory() as folder:
        with DeviceFactory(ROOT / "build" / "host" / "zelpora-sim", Path(folder)) as factory:
            device = factory()
            device.skip_greeting()
            device.set_board(switch="settings")
            device.expect_log("Starting Settings menu")
            device.advance(1500)
            tiles = walk(device, WALK)
    save_sheet(tiles, output)


if __name__ == "__main__":
    main()
