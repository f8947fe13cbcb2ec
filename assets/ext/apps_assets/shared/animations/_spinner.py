"""A ring whose bright head runs clockwise and leaves a fading tail."""

import math

from assetkit import Animation, Canvas, fade, lerp, span, steps


def spinner(size: int, thickness: float) -> Animation:
    middle = size / 2
    ring = Canvas(size, size).ring(middle, middle, middle, thickness, "white")
    animation = Animation(size, size, fps=30)
    for head in steps(30, loop=True):

        def shader(x: int, y: int):
            turn = math.atan2(x + 0.5 - middle, middle - y - 0.5) / math.tau
            behind = (head - turn) % 1
            light = max((1 - span(behind, 0.05, 0.75)) ** 1.5, span(behind, 0.95, 1))
            return fade(ring[x, y], lerp(0.12, 1, light))

        animation.frame().shade(shader)
    return animation
