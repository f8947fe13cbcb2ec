#!/usr/bin/python3
"""Drives the diagnostic apps on a fresh simulated device and puts their screens on one sheet."""

import argparse
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageDraw

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tests" / "device"), str(ROOT / "tools")]

from harness.device import DeviceFactory
from harness.shell import Shell
from screenshot import BACKGROUND, compose

COLUMNS = 4
CAPTION = 40
CAPTION_ZOOM = 3

# Loader name or application id, what the log calls it, and the keys before each picture.
SCREENS = [
    ("front_display_test", "FrontDisplayTest", [("Chess", []), ("Gradient", ["ok"] * 7)]),
    ("back_display_test", "BackDisplayTest", [("Gradient H", ["ok"] * 3), ("Rand Lines", ["ok"] * 6)]),
    ("input_test", "Input Test", [("Input Test", ["ok", "ok", "start", "up", "custom"])]),
    ("light_sensor_test", "LightSensorTest", [("LightSensorTest", [])]),
    ("anim_test", "AnimTest", [("AnimTest", ["ok"] + ["up"] * 12)]),
    ("gui_test", "Gui Test", [("Gui Test", [])]),
    ("dummy", "Dummy", [("Dummy", [])]),
]


def act(device, key: str) -> None:
    if key == "up":
        device.turn(1)
    elif key == "custom":
        device.set_board(switch="custom")
    else:
        device.press(key)


def shoot(device) -> list[tuple[str, Image.Image]]:
    shots = []
    with Shell(device) as shell:
        for appid, name, screens in SCREENS:
            shell.run(f"loader open {appid}")
            device.expect_log(f"Starting {name}")
            device.advance(300)
            for caption, keys in screens:
                for key in keys:
                    act(device, key)
                device.set_board(lux=300)
                device.advance(1500)
                shots.append((caption, compose(device.front(), device.back())))
            device.press("back", 1500 if appid == "input_test" else 50)
            device.expect_log("Application stopped")
            device.advance(500)
    return shots


def label(text: str) -> Image.Image:
    """The caption in the default bitmap font, enlarged to be read beside the screens."""
    small = Image.new("RGB", (6 * len(text) + 2, 10), BACKGROUND)
    ImageDraw.Draw(small).text((1, 0), text, fill=(220, 220, 220))
    return small.resize((small.width * CAPTION_ZOOM, small.height * CAPTION_ZOOM), Image.NEAREST)


def sheet(shots: list[tuple[str, Image.Image]]) -> Image.Image:
    width, height = shots[0][1].size
    rows = (len(shots) + COLUMNS - 1) // COLUMNS
    page = Image.new("RGB", (COLUMNS * width, rows * (height + CAPTION)), BACKGROUND)
    for index, (caption, shot) in enumerate(shots):
        x, y = index % COLUMNS * width, index // COLUMNS * (height + CAPTION)
        page.paste(label(caption), (x + 16, y + 8))
        page.paste(shot, (x, y + CAPTION))
    return page


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output", type=Path, nargs="?", default=ROOT / "docs/images/diagnostics.png")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        with DeviceFactory(ROOT / "build/host/zelpora-sim", Path(folder)) as start:
            device = start()
            device.skip_greeting()
            sheet(shoot(device)).save(arguments.output, optimize=True)


if __name__ == "__main__":
    main()
