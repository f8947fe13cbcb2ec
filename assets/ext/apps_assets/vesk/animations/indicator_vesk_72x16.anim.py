"""Work without an end, and the default theme's picture."""

from _badge import glow, loop, sign


def build():
    return loop(72, 16, lambda t: sign(glow(72, t), 72, spacing=4))
