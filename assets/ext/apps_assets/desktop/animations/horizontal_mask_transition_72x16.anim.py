"""Multiplied with the screen: a soft, slanted edge uncovers the app that the switch has chosen."""

from assetkit import Animation, Canvas, ease, gray, lerp, steps

EDGE = 28
SLANT = 0.5


def wipe(t: float) -> Canvas:
    front = lerp(0, 72 + EDGE + 16 * SLANT, 1 - (1 - t) ** 1.6)
    return Canvas(72, 16).shade(lambda x, y: gray(ease.smooth((front - x - y * SLANT) / EDGE)))


def build():
    animation = Animation(72, 16, fps=60)
    frames = [wipe(t) for t in steps(18)]
    with animation.section("left_to_right"):
        for frame in frames:
            animation.add(frame)
    with animation.section("right_to_left"):
        for frame in frames:
            animation.add(frame.mirrored())
    return animation
