"""An oval that closes and opens again. It is multiplied with the screen."""

import math

from _transition import mask
from assetkit import ease, gray, span


def shader(x: int, y: int, t: float):
    opening = 1.75 * ease.smooth(span(abs(t), 0.08, 1))
    return gray(span(opening - math.hypot((x - 35.5) / 36, (y - 7.5) / 11), 0, 0.3))


def build():
    return mask(340, 340, shader)
