"""A press: light floods in from the key above, covers the change at 100 ms, and ebbs to the sides.

It is added to the screen. The focus app's coloured ones are made from its greys.
"""

import math
import random

from assetkit import Animation, ease, fade, gray, lerp, span

PEAK_MS, END_MS = 100, 1100


def build():
    animation = Animation(72, 16, fps=30)
    source = random.Random(3)
    sparks = [(source.uniform(-1, 1), source.uniform(0, 15), source.random()) for _ in range(22)]
    for ms in range(0, END_MS, 33):
        rise, ebb = span(ms, -33, PEAK_MS - 1), span(ms, PEAK_MS + 32, END_MS - 50)
        hole = lerp(-14, 52, ease.decelerate(ebb))

        def shader(x: int, y: int):
            distance = math.hypot(x - 35.5, (y + 4) * 0.9)
            flood = span(60 * rise - distance, 0, 18)
            return gray(flood * ease.smooth(span(distance, hole - 12, hole + 14)) * (1 - ebb) ** 2)

        frame = animation.frame().shade(shader)
        for reach, y, life in sparks:
            glow = span(ebb, 0, 0.1) * (1 - span(ebb, 0.2, lerp(0.5, 1, life)))
            x = 35.5 + reach * lerp(12, 42, ease.decelerate(ebb))
            frame.spark(x, y - 2 * ebb, fade("white", 0.8 * glow))
    return animation
