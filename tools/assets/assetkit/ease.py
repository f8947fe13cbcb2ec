"""Timing. Curves take a progress from 0 to 1 and return one."""

import math


def clamp(value: float, low: float = 0.0, high: float = 1.0) -> float:
    return low if value < low else high if value > high else value


def lerp(start: float, end: float, t: float) -> float:
    return start + (end - start) * t


def span(value: float, start: float, end: float) -> float:
    """0 until `start`, rising to 1 at `end`: one movement's share of a longer time."""
    return clamp((value - start) / (end - start))


def steps(count: int, loop: bool = False) -> list[float]:
    """The progress at each of `count` frames. A loop stops one step short of 1, which is its 0."""
    return [index / (count if loop else max(count - 1, 1)) for index in range(count)]


def accelerate(t: float) -> float:
    return clamp(t) ** 3


def decelerate(t: float) -> float:
    return 1 - (1 - clamp(t)) ** 3


def smooth(t: float) -> float:
    """Slow at both ends."""
    t = clamp(t)
    return t * t * (3 - 2 * t)


def overshoot(t: float) -> float:
    """Passes 1 by a tenth, then settles."""
    t = clamp(t) - 1
    return 1 + t * t * (2.7 * t + 1.7)


def pulse(t: float) -> float:
    """0 at both ends and 1 in the middle."""
    return 0.5 - 0.5 * math.cos(math.tau * clamp(t))
