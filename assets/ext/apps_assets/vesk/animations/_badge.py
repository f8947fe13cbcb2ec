"""The badge that tells the room what is going on: red for work and green for rest.

Even an empty badge is plainly its colour. Its layers loop, and each takes the time `t` in its loop.
"""

import math
import random
from collections.abc import Callable

from assetkit import Animation, Canvas, Color, fade, mix, ramp, steps

# These play for hours, and each frame redraws both displays. Slow motion needs no more.
FPS, LOOP_FRAMES = 20, 80


def loop(width: int, height: int, draw: Callable[[float], Canvas]) -> Animation:
    animation = Animation(width, height, FPS)
    for t in steps(LOOP_FRAMES, loop=True):
        animation.add(draw(t))
    return animation


def backdrop(width: int, top: Color, bottom: Color) -> Canvas:
    canvas = Canvas(width, 16)
    for y in range(16):
        canvas.rect(0, y, width, 1, mix(top, bottom, y / 15))
    return canvas


def rising(canvas: Canvas, t: float, count: int, colors: list[Color], seed: int = 1) -> Canvas:
    """Specks that float up and go through `colors`, spread evenly over the width."""
    source = random.Random(seed)
    for index in range(count):
        x = (index + source.random()) * canvas.width / count
        age = (t * source.choice((1, 1, 2)) + source.random()) % 1
        sway = math.sin(math.tau * (age + source.random()))
        y = canvas.height - age * (canvas.height + 1)
        canvas.spark(x + sway, y, fade(ramp(colors, age), 2.5 * (1 - age)))
    return canvas


def night(t: float) -> Canvas:
    """Embers in the dark, at the end of a run."""
    return rising(backdrop(72, "black", "#200003"), t, 26, ["yellow", "orange", "red"])


def embers(width: int, t: float) -> Canvas:
    """What is still to be worked."""
    return rising(backdrop(width, "#70000A", "#8C000E"), t, width // 4, ["orange", "red"])


def glow(width: int, t: float) -> Canvas:
    """What has been worked."""
    return rising(backdrop(width, "#FF1220", "#D00014"), t, width // 5, ["yellow", "coral"], seed=2)


def fill(width: int, t: float) -> Canvas:
    """The glow, ending in a bright edge that flickers like a fuse."""
    canvas = glow(width, t)
    for y in range(16):
        heat = 0.75 + 0.25 * math.sin(math.tau * (3 * t + y / 11))
        for back, strength in enumerate((1, 0.45, 0.18)):
            canvas.pixel(width - 1 - back, y, fade("#FF8A50", heat * strength))
    return canvas


def sign(layers: Canvas, width: float, spacing: int) -> Canvas:
    """The work badge, complete, in the left `width` pixels of the display."""
    canvas = Canvas(72, 16, "black")
    canvas.paste(layers.masked(Canvas(72, 16).rounded(0, 0, width, 16, 3, "white")))
    canvas.text(width / 2, 4, "VESK", "bold_10", "#00000090", "center", spacing)
    return canvas.text(width / 2, 3, "VESK", "bold_10", "white", "center", spacing)
