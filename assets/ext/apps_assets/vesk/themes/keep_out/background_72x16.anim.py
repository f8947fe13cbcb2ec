"""A warning between two strips of barrier tape, which run in opposite directions."""

from assetkit import Animation, clamp, ease, mix, steps

STRIPE_PX = 8


def build():
    animation = Animation(72, 16, fps=20)
    for t in steps(40, loop=True):

        def tape(x: int, y: int):
            if 2 <= y < 14:
                return None
            along = x + y + 2 * STRIPE_PX * (t if y < 2 else -t)
            return mix("black", "yellow", clamp(abs(along % STRIPE_PX - STRIPE_PX / 2) - 1.5))

        frame = animation.frame("black").shade(tape)
        frame.text(36, 3, "KEEP OUT", "bold_10", mix("white", "#FFE070", ease.pulse(t)), "center")
    return animation
