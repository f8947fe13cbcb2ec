from assetkit import Animation, Canvas, Color, ease, fade, steps

ARROW = Canvas.grid("..#..\n...#.\n#####\n...#.\n..#..")


def arrow(tint: Color) -> Animation:
    """Light runs from its tail to its tip."""
    animation = Animation(5, 5, fps=20)
    for t in steps(20, loop=True):
        light = Canvas(5, 5).shade(lambda x, y: fade(tint, 1 - 0.6 * ease.pulse((t - x / 8) % 1)))
        animation.add(light.masked(ARROW))
    return animation
