"""The greeting of a new device: its name, in the colours of work and rest, then a hello."""

import math

from assetkit import Animation, Canvas, ease, fade, font, ramp, span, steps

COLORS = ["red", "orange", "yellow", "mint", "cyan", "violet", "red"]


def word(text: str, t: float, phase: float) -> Canvas:
    """Letter after letter springs up, stays, and leaves at the top."""
    face, letters = font("bold_10"), Canvas(72, 16)
    x = (72 - face.width(text)) // 2
    for index, letter in enumerate(text):
        late = t - 0.018 * index
        y = 16 - 14 * ease.overshoot(span(late, 0, 0.16))
        letters.text(x, y - 15 * ease.accelerate(span(late, 0.76, 0.88)), letter, "bold_10")
        x += face.glyphs[letter].advance

    def shader(x: int, y: int):
        return fade(ramp(COLORS, math.fmod(1 + (x + y / 2) / 150 - phase, 1)), letters[x, y][3])

    return Canvas(72, 16, "black").shade(shader)


def build():
    animation = Animation(72, 16, fps=30)
    with animation.section("loop"):
        for index, text in enumerate(("Zelpora", "Hello!")):
            for t in steps(75, loop=True):
                animation.add(word(text, t, (index + t) / 2))
    return animation
