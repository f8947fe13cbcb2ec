"""Masks that cover a change of scene.

The old picture gives way to the new at `in_ms`, so there the mask must hide the most. Its last
frame must change nothing, since that is still in the player when it is next shown.
"""

import math
from collections.abc import Callable

from assetkit import SHARED, Animation, Color, ease, load, ramp, span

WORK = ["black", "#A0000C", "#FF1420", "#FF9080"]
REST = ["black", "#007030", "#0AE060", "#A0FFC8"]


def mask(in_ms: int, out_ms: int, shader: Callable[[int, int, float], Color]) -> Animation:
    """`shader(x, y, t)` gets a `t` that runs from -1 through 0, at the change, to 1."""
    animation, period_ms = Animation(72, 16, fps=60), 1000 // 60
    times = range(0, in_ms + out_ms - period_ms, period_ms)
    for ms in times:
        t = span(ms, 0, in_ms) - 1 + span(ms, in_ms, times[-1])
        animation.frame().shade(lambda x, y: shader(x, y, t))
    return animation


def select(colors: list[Color]) -> Animation:
    """The shared transition for a press, in colour."""
    animation = load(SHARED / "animations/transition_select_72x16.anim.py")
    for frame in animation.frames:
        greys = frame.copy()
        frame.shade(lambda x, y: ramp(colors, greys[x, y][0] / 255))
    return animation


def done(colors: list[Color]) -> Animation:
    """The badge bursts, and its light leaves in a ring."""

    def shader(x: int, y: int, t: float):
        distance = math.hypot(x - 20, (y - 7.5) * 1.2)
        if t <= 0:
            return ramp(colors, span(85 * (t + 1) - distance, 0, 24))
        inside = distance - (72 * t**0.8 - 22)
        return ramp(colors, ease.smooth(span(inside, 0, 22)) * (1 - t * t))

    return mask(134, 500, shader)
