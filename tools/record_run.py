#!/usr/bin/python3
"""Plays a run of the focus timer on the simulated device, and films it for the README."""

import argparse
import sys
import tempfile
from pathlib import Path
from typing import NamedTuple

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "device"))

from harness.device import Device, DeviceFactory

FRAME_MS = 50
LED_PITCH = 8
OLED_ZOOM = 2

# The picture: the front with its deck of keys on the left, and the back on the right.
SIZE = (1020, 264)
FRONT_AT = (40, 92)
BACK_AT = (668, 68)
SHELL, EDGE, GLASS = (42, 44, 50), (74, 78, 88), (4, 4, 5)
UNLIT = (17, 17, 20)
SMOOTHING = 3  # The case is drawn this much larger, and scaled down.
UNCHANGED = 255  # The palette's transparent entry.


class Shot(NamedTuple):
    front: Image.Image
    back: Image.Image
    lights: tuple[int, ...]
    start_is_down: bool


class Camera:
    def __init__(self, device: Device):
        self.device = device
        self.shots: list[Shot] = []

    def film(self, ms: int, speed: int = 1, start_is_down: bool = False) -> None:
        """Adds `ms` of film, in which the device's clock runs `speed` times as fast."""
        for _ in range(ms // FRAME_MS):
            self.device.advance(FRAME_MS * speed)
            lights = tuple(self.device.board["status_lights"])
            self.shots.append(Shot(self.device.front(), self.device.back(), lights, start_is_down))

    def press_start(self) -> None:
        self.device.control("POST", "/hold", params={"button": "start"})
        self.film(150, start_is_down=True)
        self.device.control("POST", "/release", params={"button": "start"})


def play(device: Device) -> list[Shot]:
    device.set_board(lux=10_000)
    device.skip_greeting()
    device.advance(30_000)  # The brightness settles.

    camera = Camera(device)
    camera.film(1400)
    camera.press_start()
    camera.film(4500)  # The overview, and work begins.
    camera.press_start()
    camera.film(1400)  # Paused.
    camera.press_start()
    camera.film(500)
    camera.film(1000, speed=1195)
    camera.film(7200)  # The last seconds, the progress and the prompt.
    camera.press_start()
    camera.film(2200)  # Rest.

    for _ in range(4):  # Cut to the end.
        device.advance(1000)
        device.press("ok")
    device.advance(500)
    camera.film(7500)
    return camera.shots


def draw_case(lights: tuple[int, ...], start_is_down: bool) -> Image.Image:
    case = Image.new("RGB", (SIZE[0] * SMOOTHING, SIZE[1] * SMOOTHING), (15, 16, 20))

    def box(area, radius, fill, outline=None):
        area = [edge * SMOOTHING for edge in area]
        ImageDraw.Draw(case).rounded_rectangle(area, radius * SMOOTHING, fill, outline, SMOOTHING)

    box((26, 20, 630, 100), 20, (58, 62, 70))
    if any(lights):
        shine = Image.new("L", case.size)
        ImageDraw.Draw(shine).rectangle([edge * SMOOTHING for edge in (214, 28, 442, 66)], 220)
        colour = tuple(channel * 255 // max(lights) for channel in lights)
        case.paste(colour, mask=shine.filter(ImageFilter.GaussianBlur(7 * SMOOTHING)))
    box((214, 28, 442, 66), 9, colour if any(lights) else (22, 23, 27))
    box((218, 36, 438, 63), 7, (153, 149, 138))
    sunk = 4 if start_is_down else 0
    box((218, 31 + sunk, 438, 58 + sunk), 7, (236, 233, 225))
    box((60, 32, 92, 64), 16, (33, 35, 40), EDGE)
    box((558, 25, 602, 69), 22, (242, 169, 59), (185, 119, 26))
    box((569, 36, 591, 58), 11, (33, 35, 40))

    box((20, 72, 636, 240), 20, SHELL, EDGE)
    box((29, 81, 627, 231), 12, GLASS)
    box((654, 56, 1002, 240), 18, SHELL, EDGE)
    box((662, 63, 994, 233), 10, GLASS)
    return case.resize(SIZE, Image.LANCZOS)


def draw_leds(size: tuple[int, int]) -> Image.Image:
    """A mask that has a dot for each LED."""
    mask = Image.new("L", size)
    draw = ImageDraw.Draw(mask)
    for y in range(0, size[1], LED_PITCH):
        for x in range(0, size[0], LED_PITCH):
            draw.rounded_rectangle((x, y, x + LED_PITCH - 2, y + LED_PITCH - 2), 1, 255)
    return mask


def enlarged(picture: Image.Image, factor: int) -> Image.Image:
    return picture.resize((picture.width * factor, picture.height * factor), Image.NEAREST)


def develop(shots: list[Shot]) -> list[Image.Image]:
    cases = {keys: draw_case(*keys) for keys in {shot[2:] for shot in shots}}
    leds = draw_leds(enlarged(shots[0].front, LED_PITCH).size)
    frames = []
    for shot in shots:
        frame = cases[shot[2:]].copy()
        front = ImageChops.lighter(shot.front, Image.new("RGB", shot.front.size, UNLIT))
        frame.paste(enlarged(front, LED_PITCH), FRONT_AT, leds)
        frame.paste(enlarged(shot.back, OLED_ZOOM), BACK_AT)
        frames.append(frame)
    return frames


def colours_of(pictures: list[Image.Image], count: int, method: int) -> list[int]:
    width, height = pictures[0].size
    sheet = Image.new("RGB", (width, height * len(pictures)))
    for row, picture in enumerate(pictures):
        sheet.paste(picture, (0, row * height))
    return sheet.quantize(count, method).getpalette()[: 3 * count]


def choose_palette(shots: list[Shot]) -> Image.Image:
    """The OLED and the case get entries of their own, or the LEDs' colours would tint them."""
    colours = [grey for grey in range(0, 256, 17) for _ in "RGB"] + [*UNLIT, *GLASS]
    cases = [draw_case(lights, False) for lights in sorted({shot.lights for shot in shots})]
    colours += colours_of(cases, 64, Image.FASTOCTREE)
    fronts = [shot.front for shot in shots]
    colours += colours_of(fronts, UNCHANGED - len(colours) // 3, Image.MAXCOVERAGE)
    palette = Image.new("P", (1, 1))
    palette.putpalette(colours)
    return palette


def save_gif(frames: list[Image.Image], palette: Image.Image, path: Path) -> None:
    """Each frame holds only what has changed, to keep the file small."""
    changes, last = [], None
    for frame in frames:
        change = frame.quantize(palette=palette, dither=Image.NONE)
        indices = Image.frombytes("L", SIZE, change.tobytes())
        if last:
            same = ImageChops.difference(indices, last).point(lambda level: 0 if level else 255)
            change.paste(UNCHANGED, mask=same)
        changes.append(change)
        last = indices

    options = {"duration": FRAME_MS, "loop": 0, "disposal": 1, "optimize": False}
    changes[0].save(
        path, save_all=True, append_images=changes[1:], transparency=UNCHANGED, **options
    )


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output", type=Path, default=ROOT / "docs/images/focus-run.gif")
    parser.add_argument("--sim", type=Path, default=ROOT / "build/host/zelpora-sim")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder, DeviceFactory(options.sim, Path(folder)) as start:
        shots = play(start("--paused"))
    options.output.parent.mkdir(parents=True, exist_ok=True)
    save_gif(develop(shots), choose_palette(shots), options.output)


if __name__ == "__main__":
    main()
