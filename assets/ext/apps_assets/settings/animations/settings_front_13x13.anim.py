"""The menu's badge: the gear rolls in, turns by a tooth now and then, and rolls away."""

from _gear import TEETH, coverage

from assetkit import Animation, ease, mix, steps

SIZE = 13


def frame(animation: Animation, turn: float, scale: float) -> None:
    def shader(x: int, y: int):
        shine = max(0.0, 1 - (x + y) / SIZE)  # lit from the top left
        return (*mix("silver", "white", shine)[:3], round(255 * coverage(SIZE, x, y, turn, scale)))

    animation.frame().shade(shader)


def build():
    animation = Animation(SIZE, SIZE, fps=30)
    pitch = 1 / TEETH
    with animation.section("enter"):
        for t in steps(18):
            frame(animation, -pitch * 2 * (1 - ease.decelerate(t)), 0.2 + 0.8 * ease.decelerate(t))
    with animation.section("steady"):
        for t in steps(24):
            frame(animation, pitch * ease.smooth(t), 1.0)
    with animation.section("exit"):
        for t in steps(12):
            frame(animation, pitch * 2 * ease.accelerate(t), 1 - 0.8 * ease.accelerate(t))
    return animation
