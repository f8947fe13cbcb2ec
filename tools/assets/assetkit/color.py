"""Colours and the shared palette.

Wherever a colour is expected, a palette name, "#RRGGBB", "#RRGGBBAA" or a tuple will do.
"""

import functools
import re

from .ease import clamp
from .paths import ASSETS
from .text_source import lines

Rgba = tuple[int, int, int, int]
Color = str | tuple


def _from_hex(text: str) -> Rgba:
    if not re.fullmatch(r"#([0-9A-Fa-f]{2}){3,4}", text):
        raise ValueError(f"{text!r} is neither in the palette nor #RRGGBB[AA]")
    return (*bytes.fromhex(text[1:]), 255)[:4]


@functools.cache
def palette() -> dict[str, Rgba]:
    """Every colour of assets/palette.txt, under its grid character and under its name."""
    entries = {}
    for line in lines((ASSETS / "palette.txt").read_text()):
        key, name, value = line.split()
        entries[key] = entries[name] = _from_hex(value)
    return entries


def color(value: Color) -> Rgba:
    """Red, green, blue and alpha, each 0 to 255."""
    if isinstance(value, str):
        return palette().get(value) or _from_hex(value)
    return value if len(value) == 4 else (*value, 255)


def gray(level: float) -> Rgba:
    """Opaque, from black at 0 to white at 1."""
    value = round(255 * clamp(level))
    return value, value, value, 255


def fade(value: Color, opacity: float) -> Rgba:
    """The colour with its alpha scaled."""
    red, green, blue, alpha = color(value)
    return red, green, blue, round(alpha * clamp(opacity))


def mix(start: Color, end: Color, t: float) -> Rgba:
    """`start` at 0, `end` at 1."""
    t = clamp(t)
    return tuple([round(a + (b - a) * t) for a, b in zip(color(start), color(end))])


def ramp(stops: list[Color], t: float) -> Rgba:
    """A gradient through evenly spaced stops, for t from 0 to 1."""
    position = clamp(t) * (len(stops) - 1)
    index = min(int(position), len(stops) - 2)
    return mix(stops[index], stops[index + 1], position - index)
