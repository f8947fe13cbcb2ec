"""In 666 ms the wide badge makes room for the time, and ends as the narrow one at no progress."""

from _badge import LOOP_FRAMES, embers, fill, sign
from assetkit import Animation, Canvas, ease, lerp, steps


def build():
    animation = Animation(72, 16, fps=30)
    for t in steps(20):
        shrunk = ease.decelerate(t * 1.3)  # Ahead of the label, which slides in meanwhile.
        phase = (t - 1) * 13 / LOOP_FRAMES  # Runs into the first frame of the layers that follow.
        width = lerp(72, 40, shrunk)
        layers = Canvas(72, 16).paste(embers(round(width) + 1, phase))
        layers.paste(fill(72, phase), lerp(0, 3 - 72, ease.smooth(t)))
        animation.add(sign(layers, width, round(lerp(4, 1, shrunk))))
    return animation
