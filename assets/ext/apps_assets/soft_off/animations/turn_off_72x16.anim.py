"""The word OFF, then the picture folds into a line and the line into a dying spark."""

from assetkit import Animation, Canvas, clamp, ease, fade, lerp, mix, span, steps

POWER = Canvas.grid(
    """
    ....R....
    .R..R..R.
    R...R...R
    R...R...R
    R.......R
    R.......R
    R.......R
    .R.....R.
    ..RRRRR..
    """
)


def glow(half_width: float, half_height: float, fill) -> Canvas:
    def shader(x: int, y: int):
        across = clamp((half_width - abs(x - 35.5)) / max(half_width / 3, 1))
        return fade(fill, across * clamp(half_height + 0.5 - abs(y - 7.5)))

    return Canvas(72, 16).shade(shader)


def build():
    animation = Animation(72, 16, fps=30)
    sign = Canvas(72, 16).paste(POWER, 20, 3).text(33, 5, "OFF", "bold_7")
    for t in steps(6):
        animation.frame("black").paste(sign, opacity=ease.decelerate(t))
    animation.add(animation.frames[-1], 14)
    for t in steps(6):
        height = 2 * round(lerp(7, 1, t * t))
        frame = animation.frame("black")
        frame.paste(Canvas.of(sign.image.resize((72, height))), 0, 8 - height // 2)
        frame.paste(glow(lerp(20, 38, t), 1, "white"), opacity=t * t)
    for t in steps(16):
        half_width = lerp(38, 1.5, ease.decelerate(span(t, 0, 0.7)))
        line = glow(half_width, 1, mix("white", "red", 1.5 * t))
        animation.frame("black").paste(line, opacity=1 - span(t, 0.6, 1))
    return animation
