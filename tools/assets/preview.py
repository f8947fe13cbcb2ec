#!/usr/bin/python3
"""Renders sources, or folders of them, to one enlarged contact sheet."""

import argparse
import sys
import wave
from pathlib import Path

from PIL import Image

sys.dont_write_bytecode = True

from assetkit import Animation, Canvas, Sound, font, npm, sources, steps, synth  # noqa: E402
from assetkit.font import REQUIRED, Font  # noqa: E402
from assetkit.paths import ROOT  # noqa: E402

SHEET_WIDTH = 1800
GAP = 14
PAPER = "#262A31"
SPECIMEN = "▶ Focus ‹25:00› ∞  Sphinx of black quartz, judge my vow."
VIEWABLE = (".image", ".png", ".anim", ".font", ".snd")


def enlarged(canvas: Canvas, scale: int, background: str = "black") -> Image.Image:
    image = Canvas(canvas.width, canvas.height, background).paste(canvas).image
    return image.resize((canvas.width * scale, canvas.height * scale), Image.Resampling.NEAREST)


def flow(tiles: list[Image.Image], gap: int, width: int = SHEET_WIDTH) -> Image.Image:
    """Left to right, then top to bottom."""
    x = y = right = bottom = 0
    places = []
    for tile in tiles:
        if x and x + tile.width > width:
            x, y = 0, bottom + gap
        places.append((x, y))
        right, bottom = max(right, x + tile.width), max(bottom, y + tile.height)
        x += tile.width + gap
    sheet = Image.new("RGBA", (right, bottom), PAPER)
    for tile, place in zip(tiles, places):
        sheet.paste(tile, place)
    return sheet


def captioned(caption: str, picture: Image.Image) -> Image.Image:
    label = Canvas(font("regular_7").width(caption), 10, PAPER)
    label.text(0, 1, caption, "regular_7", "silver")
    return flow([enlarged(label, 2), picture], gap=2, width=0)


def wrapped(text: str, face: Font, width: int, at_words: bool) -> list[str]:
    rows = [""]
    for word in text.split(" ") if at_words else text:
        joined = f"{rows[-1]} {word}" if at_words and rows[-1] else rows[-1] + word
        if rows[-1] and face.width(joined) > width:
            rows.append(word)
        else:
            rows[-1] = joined
    return rows


def specimen(name: str, face: Font, width: int) -> Canvas:
    """Every character that a font must have, then a sentence in it."""
    rows = wrapped(REQUIRED[1:], face, width - 4, at_words=False)
    rows += wrapped(SPECIMEN, face, width - 4, at_words=True)
    canvas = Canvas(width, len(rows) * (face.line_height + 1) + 2)
    for index, row in enumerate(rows):
        top = 1 + index * (face.line_height + 1) + face.ascent - face.cap
        canvas.text(2, top, row, name.removesuffix(".font").split("_", 1)[1])
    return canvas


def waveform(sound: Sound, width: int = 144, height: int = 33) -> Canvas:
    canvas, middle, size = Canvas(width, height), height // 2, len(sound.samples) / width
    for x in range(width):
        part = sound.samples[int(x * size) : int((x + 1) * size) + 1]
        canvas.line(x, middle * (1 - max(part)), x, middle * (1 - min(part)), "cyan")
    return canvas


def save_wav(sound: Sound, path: Path) -> None:
    with wave.open(str(path), "wb") as file:
        file.setparams((1, 2, synth.RATE, 0, "NONE", ""))
        file.writeframes(sound.encode())
    print(path)


def tiles(source: Path, options: argparse.Namespace) -> list[Image.Image]:
    name, scale = sources.output_name(source), options.scale
    asset = Canvas.of(Image.open(source)) if source.suffix == ".png" else sources.load(source)
    match asset:
        case Canvas():
            scale *= 2 if asset.width <= 24 else 1
            return [captioned(name, enlarged(asset, scale, options.background))]
        case Font():
            caption = f"{name}: line {asset.line_height}, {len(asset.glyphs)} glyphs"
            picture = specimen(name, asset, SHEET_WIDTH // scale)
            return [captioned(caption, enlarged(picture, scale))]
        case Sound():
            save_wav(asset, options.output.with_name(name + ".wav"))
            return [captioned(f"{name}: {asset.seconds:.2f} s", enlarged(waveform(asset), 3))]
        case Animation():
            result = []
            for section, first, last in asset.sections or [("default", 0, len(asset.frames) - 1)]:
                count = last - first + 1
                shown = [first + round(t * (count - 1)) for t in steps(min(count, options.frames))]
                strip = [enlarged(asset.frames[i], scale, options.background) for i in shown]
                caption = f"{name} {section}: {count} frames at {asset.fps} fps"
                result.append(captioned(caption, flow(strip, gap=6)))
            return result
    return []


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("paths", nargs="+", type=Path)
    parser.add_argument("-o", "--output", type=Path, default=ROOT / "build/preview.png")
    parser.add_argument("-s", "--scale", type=int, default=4)
    parser.add_argument("-f", "--frames", type=int, default=12, help="at most, per section")
    parser.add_argument("-b", "--background", default="black", help="a palette name or #RRGGBB")
    options = parser.parse_args()
    options.output.parent.mkdir(parents=True, exist_ok=True)
    npm.install()

    found = [s for path in options.paths for s in (sources.find(path) if path.is_dir() else [path])]
    shown = [source for source in found if sources.output_name(source).endswith(VIEWABLE)]
    body = flow([tile for source in shown for tile in tiles(source.resolve(), options)], GAP)
    sheet = Image.new("RGB", (body.width + 2 * GAP, body.height + 2 * GAP), PAPER)
    sheet.paste(body, (GAP, GAP))
    sheet.save(options.output, optimize=True)
    print(options.output)


if __name__ == "__main__":
    main()
