"""Water that sinks as the rest goes on. Its waves keep to the top six rows, hidden at first."""

import math

from _badge import loop, rising
from assetkit import Canvas, clamp, fade, mix


def water(t: float) -> Canvas:
    def shader(x: int, y: int):
        swell = math.sin(math.tau * (x / 30 - t)) + 0.5 * math.sin(math.tau * (x / 17 + 2 * t))
        depth = y - 2.5 - swell
        body = mix("#00A848", "#007A3C", y / 21)
        return fade(mix("#50FF9C", body, depth - 0.6), clamp(depth + 0.5))

    body = Canvas(41, 22).shade(shader)
    return body.paste(rising(Canvas(41, 22), t, 8, ["#70FFB0", "mint"], seed=4).masked(body))


def build():
    return loop(41, 22, water)
