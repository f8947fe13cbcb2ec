"""A gear of eight teeth around a hole, drawn by coverage so that small sizes stay round."""

import math

from assetkit import Canvas, Color, fade

TEETH = 8
SAMPLES = 4


def coverage(
    size: float, x: int, y: int, turn: float, scale: float = 1.0, teeth: int = TEETH
) -> float:
    """How much of pixel (x, y) the gear covers, in a square of `size` pixels."""
    middle = size / 2
    outer, inner, hole = middle * scale, middle * 0.72 * scale, middle * 0.3 * scale
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            dx = x + (i + 0.5) / SAMPLES - middle
            dy = y + (j + 0.5) / SAMPLES - middle
            radius = math.hypot(dx, dy)
            angle = math.atan2(dy, dx) / math.tau - turn
            tooth = (angle * teeth) % 1 < 0.5
            edge = outer if tooth else inner
            hits += hole <= radius <= edge
    return hits / SAMPLES**2


def gear(size: int, fill: Color, teeth: int = TEETH) -> Canvas:
    """Teeth on the axes, and each pixel full, half or empty: crisp on the OLED."""
    turn = -0.25 / teeth

    def shader(x: int, y: int):
        level = coverage(size, x, y, turn, 1.0, teeth)
        return fade(fill, 1.0 if level > 0.7 else 0.5 if level > 0.3 else 0.0)

    return Canvas(size, size).shade(shader)
