"""Lies over the summary's full bar, turns it to gold and swells it until the flash takes over."""

from _badge import night
from assetkit import Animation, Canvas, ease, fade, lerp, mix, span, steps

BAR_TOP, BAR_HEIGHT = 5, 7


def build():
    animation = Animation(72, 16, fps=30)
    around = Canvas(72, 16).rect(0, 0, 72, BAR_TOP, "white")
    around.rect(0, BAR_TOP + BAR_HEIGHT, 72, 16, "white")
    for t in steps(30):
        front = lerp(-4, 92, ease.smooth(span(t, 0, 0.65)))
        swell = ease.accelerate(span(t, 0.6, 1))
        top, height = lerp(BAR_TOP, -2, swell), lerp(BAR_HEIGHT, 20, swell)

        def shader(x: int, y: int):
            behind = front - x - (y - BAR_TOP) / 2
            gold = mix("#FFD820", "#E07000", (y - top) / height)
            heat = max(1 - behind / 14, 0.6 * swell)
            return fade(mix(gold, "white", heat), span(behind, 0, 3))

        bar = Canvas(72, 16).rounded(1 - 3 * swell, top, 70 + 6 * swell, height, 2, "white")
        frame = animation.frame().paste(night(t / 2).masked(around), opacity=1 - t)
        frame.paste(Canvas(72, 16).shade(shader).masked(bar))
    return animation
