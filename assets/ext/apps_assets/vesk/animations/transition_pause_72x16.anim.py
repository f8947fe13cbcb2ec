"""Two bars of light close in and go out. Added to the screen; the dark last frame stays on."""

import math

from assetkit import Animation, ease, gray, lerp, steps


def build():
    animation = Animation(72, 16, fps=30)
    for t in steps(14):
        apart, strength = lerp(38, 20, ease.decelerate(t)), (1 - t) ** 1.5

        def shader(x: int, y: int):
            outside = abs(x - 35.5) - apart
            bar = math.exp(-((outside / (9 if outside > 0 else 1.5)) ** 2))
            return gray(strength * (0.6 * bar + 0.25 * (1 - t) ** 4))

        animation.frame().shade(shader)
    return animation
