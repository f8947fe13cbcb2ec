"""The apps menu's icon: four tiles. "enter" drops them in one by one, "steady" is the still set,
and "exit" lets them shrink away in the same order, to nothing."""

from assetkit import Animation, Canvas, ease, lerp, span, steps

TILE = 6
GAP = 1
# Clockwise from the top left, each with its colour.
TILES = ((0, 0, "green"), (TILE + GAP, 0, "blue"), (TILE + GAP, TILE + GAP, "orange"),
         (0, TILE + GAP, "violet"))
SIZE = TILE * 2 + GAP
STAGGER = 0.18


def tiles(scales: list[float]) -> Canvas:
    """Each tile at its scale, around its own centre; 0 hides it."""
    canvas = Canvas(SIZE, SIZE, "black")
    for (x, y, color), scale in zip(TILES, scales):
        side = TILE * scale
        if side < 1:
            continue
        offset = (TILE - side) / 2
        canvas.rounded(x + offset, y + offset, side, side, 1.2 * scale, color)
    return canvas


def staggered(t: float, curve) -> list[float]:
    return [curve(span(t, index * STAGGER, index * STAGGER + 1 - 3 * STAGGER)) for index in range(4)]


def build():
    animation = Animation(SIZE, SIZE, fps=30)
    with animation.section("enter"):
        for t in steps(24):
            animation.add(tiles(staggered(t, ease.overshoot)))
    with animation.section("steady"):
        animation.add(tiles([1, 1, 1, 1]))
    with animation.section("exit"):
        for t in steps(12):
            animation.add(tiles(staggered(t, lambda u: lerp(1, 0, ease.accelerate(u)))))
    return animation
