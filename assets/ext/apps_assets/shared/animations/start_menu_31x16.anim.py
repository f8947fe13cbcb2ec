"""The menu beside an app's logo: the chosen row is white, and its cursor beckons."""

from assetkit import Animation, Canvas, ease, lerp, mix, steps

ROWS = (("START", 2), ("SETUP", 9))
CURSOR = Canvas.grid("#..\n##.\n###\n##.\n#..")


def menu(position: float, nudge: float = 0) -> Canvas:
    """`position` runs from 0 at the first row to 1 at the second."""
    canvas = Canvas(31, 16, "black")
    for index, (text, y) in enumerate(ROWS):
        canvas.text(8, y, text, "regular_5", mix("white", "#555555", abs(position - index)))
    return canvas.paste(CURSOR, 3 + nudge, lerp(ROWS[0][1], ROWS[1][1], position))


def build():
    animation = Animation(31, 16, fps=30)
    for index in (0, 1):
        with animation.section(f"item-{index}"):
            animation.add(menu(index), 33)
            animation.add(menu(index, nudge=1), 12)
        with animation.section(f"transition-{index}-to-{1 - index}"):
            for t in steps(6)[1:]:
                animation.add(menu(lerp(index, 1 - index, ease.decelerate(t))))
    return animation
