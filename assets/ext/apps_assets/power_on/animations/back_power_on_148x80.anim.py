"""Shows a new owner what to do: a button that is pressed again and again."""

from assetkit import Animation, Canvas, ease, fade, gray, lerp, span, steps


def rounded(width: int, height: int, fill) -> Canvas:
    canvas = Canvas(width, height).rect(2, 0, width - 4, height, fill)
    return canvas.rect(1, 1, width - 2, height - 1, fill).rect(0, 2, width, height - 2, fill)


def build():
    page = Canvas(148, 80, "black").text(74, 8, "Zelpora", "bold_10", align="center", spacing=1)
    page.text(74, 65, "Press any button to begin", "regular_7", "silver", "center")
    base = Canvas(148, 80).paste(rounded(56, 5, "gray"), 46, 51)

    animation = Animation(148, 80, fps=20, format="gray4")
    with animation.section("loop"):
        for t in steps(36, loop=True):
            depth = ease.smooth(span(t, 0.2, 0.35)) - ease.smooth(span(t, 0.55, 0.75))
            top = round(lerp(41, 47, depth))
            frame = page.copy().paste(rounded(40, 52 - top, gray(lerp(0.7, 1, depth))), 54, top)
            tip = top - 3 - 4 * (1 - ease.smooth(span(t, 0, 0.2)) + ease.smooth(span(t, 0.7, 1)))
            frame.polygon([(68, tip - 6), (80, tip - 6), (74, tip)], "white")

            burst = span(t, 0.33, 0.7)
            near, light = 24 + 7 * ease.decelerate(burst), fade("white", ease.pulse(burst**0.5))
            for side in (-1, 1):
                for slope in (0.15, 0.45):
                    ends = [(73.5 + side * d, 50 - slope * d) for d in (near, near + 4)]
                    frame.line(*ends[0], *ends[1], light)
            animation.add(frame.paste(base))
    return animation
