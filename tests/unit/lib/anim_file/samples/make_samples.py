"""Writes one animation in every encoding to the current folder, with the pictures that went in."""

import itertools
import random
from pathlib import Path

from assetkit import Animation, Canvas, anim_format

WIDTH, HEIGHT = 37, 9


def paint(color_format: str) -> Animation:
    """Each frame changes a different set of pixels, with colours that call for every QOI chunk."""
    rng = random.Random(1)

    def colors():
        while True:
            rgb = [rng.randrange(256) for _ in range(3)]
            alpha = rng.choice([255, 255, 90]) if color_format == "bgra8888" else 255
            for _ in range(6):
                step = rng.choice([1, 4])
                rgb = [(value + rng.randint(-step, step)) % 256 for value in rgb]
                pixel = (*([rgb[0] & 0xF0] * 3 if color_format == "gray4" else rgb), alpha)
                yield from [pixel] * rng.choice([1, 1, 1, 2, 5])

    everything = range(WIDTH * HEIGHT)
    changes = [
        everything,
        [],
        [0, 1, 2, 40, 41],
        range(300, 333),
        everything,
        rng.sample(everything, 100),
        range(5, 280),
        [332],
    ]
    animation, supply = Animation(WIDTH, HEIGHT, 25, color_format), colors()
    picture = Canvas(WIDTH, HEIGHT)
    for positions in changes:
        # The long stretch is flat, to overflow every kind of run length.
        flat = next(supply) if len(positions) == 275 else None
        for position in positions:
            picture.image.putpixel((position % WIDTH, position // WIDTH), flat or next(supply))
        animation.add(picture)
    animation.sections.append(("tail", 5, 7))
    return animation


MASKS = {
    "plain": ["black", "white"],
    "runs": ["rle_first_black", "rle_first_white"],
    "bitmap": ["bitmap"],
}

for color_format in anim_format.COLOR_FORMATS:
    animation = paint(color_format)
    pictures = b"".join(frame.image.tobytes("raw", "BGRA") for frame in animation.frames)
    Path(f"{color_format}.pictures").write_bytes(pictures)
    for masks, coding in itertools.product(MASKS, anim_format.PIXEL_ENCODINGS):
        data = anim_format.encode(animation, MASKS[masks], [coding])
        Path(f"{color_format}_{masks}_{coding}.anim").write_bytes(data)
