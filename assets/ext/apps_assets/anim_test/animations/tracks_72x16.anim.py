"""Night scenery passing behind a train: hills, stars, telegraph poles, rails and sleepers."""

from assetkit import Animation, Canvas

POLE_SPACING = 36
SLEEPER_SPACING = 4
STARS = [(5, 2), (17, 5), (29, 1), (41, 4), (52, 2), (63, 6), (69, 1)]


def hills() -> Canvas:
    canvas = Canvas(72, 16)
    canvas.polygon([(0, 13), (10, 8), (22, 11), (34, 7), (48, 12), (60, 9), (72, 12), (72, 14),
                    (0, 14)], "dark_green")  # fmt: skip
    for x, y in STARS:
        canvas.pixel(x, y, "charcoal")
    return canvas


def build():
    animation = Animation(72, 16, fps=15)
    backdrop = hills()
    for shift in range(POLE_SPACING):
        frame = animation.frame("black").paste(backdrop)
        for x in range(-shift, 72, POLE_SPACING):
            frame.rect(x + POLE_SPACING - 1, 4, 1, 10, "gray")
            frame.rect(x + POLE_SPACING - 2, 5, 3, 1, "gray")
        frame.rect(0, 14, 72, 1, "silver")
        for x in range(-(shift % SLEEPER_SPACING), 72, SLEEPER_SPACING):
            frame.rect(x, 15, 2, 1, "dark_orange")
    return animation
