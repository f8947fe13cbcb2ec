"""A train of chevrons that rushes to the right. It is added to the screen."""

from _transition import mask
from assetkit import clamp, mix, span


def shader(x: int, y: int, t: float):
    along = x + abs(y - 7.5) - 40 - 118 * t
    body = span(78 - abs(along), 0, 38)
    stripe = clamp(abs(along % 12 - 6) - 2)
    return mix("black", "#D8E4FF", body * (body + (1 - body) * stripe) * (0.8 + 0.2 * stripe))


def build():
    return mask(250, 250, shader)
