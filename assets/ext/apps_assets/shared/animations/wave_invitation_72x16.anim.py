"""A bow of light that runs down the display and asks for a press. It is added to the screen.

A title card dips during frames 2 to 11, while the light is passing the text, and is level again
from 12 to 23, so the wave must end before frame 24.
"""

import math

from assetkit import Animation, ease, gray, lerp, span, steps


def build():
    animation = Animation(72, 16, fps=30)
    for t in steps(24):
        radius = lerp(36, 76, 1 - (1 - t) ** 1.5)
        strength = 0.42 * span(t, 0, 0.12) * (1 - ease.smooth(span(t, 0.45, 1)))

        def shader(x: int, y: int):
            behind = radius - math.hypot(x - 35.5, y + 40)
            return gray(strength * math.exp(-((behind / (6 if behind > 0 else 2)) ** 2)))

        animation.frame().shade(shader)
    animation.sections.append(("idle", 23, 23))  # The last frame is dark.
    return animation
