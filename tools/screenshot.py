#!/usr/bin/python3
"""Saves both displays of a running simulated device as one enlarged picture."""

import argparse
import json
from pathlib import Path
from urllib.request import ProxyHandler, build_opener

from PIL import Image, ImageDraw

LED_PITCH = 12
OLED_ZOOM = 4
MARGIN = 16
BACKGROUND = (44, 46, 52)


def as_leds(front: Image.Image) -> Image.Image:
    """Enlarges the matrix, with a gap between its pixels so that they can be counted."""
    large = front.resize((front.width * LED_PITCH, front.height * LED_PITCH), Image.NEAREST)
    draw = ImageDraw.Draw(large)
    for at in range(0, large.width, LED_PITCH):
        draw.line((at, 0, at, large.height), fill=(20, 20, 20))
        draw.line((0, at, large.width, at), fill=(20, 20, 20))
    return large


def compose(front: Image.Image, back: Image.Image) -> Image.Image:
    """The matrix above the OLED. In a test: `compose(device.front(), device.back())`."""
    front = as_leds(front)
    back = back.resize((back.width * OLED_ZOOM, back.height * OLED_ZOOM), Image.NEAREST)
    size = (front.width + 2 * MARGIN, front.height + back.height + 3 * MARGIN)
    sheet = Image.new("RGB", size, BACKGROUND)
    sheet.paste(front, (MARGIN, MARGIN))
    sheet.paste(back, ((sheet.width - back.width) // 2, front.height + 2 * MARGIN))
    return sheet


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output", type=Path, help="the PNG file to write")
    parser.add_argument("--state", type=Path, default=Path(".device"), help="the device's folder")
    options = parser.parse_args()

    port = json.loads((options.state / "ports.json").read_text())["panel"]
    fetch = build_opener(ProxyHandler({})).open
    front, back = (Image.open(fetch(f"http://127.0.0.1:{port}/{n}.png")) for n in ("front", "back"))
    compose(front, back).save(options.output)


if __name__ == "__main__":
    main()
