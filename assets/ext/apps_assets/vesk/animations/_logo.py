"""The badge of the start screen. It is hollow, so that nobody takes it for a run from afar."""

import math

from assetkit import Animation, Canvas, Color, lerp, mix, span, steps


def logo(word: str, font: str, y: int, spacing: int, top: Color, bottom: Color) -> Animation:
    outline = Canvas(41, 16, "black").rounded(0, 0, 41, 16, 3, "white")
    outline.rounded(1, 1, 39, 14, 2, "black").text(20.5, y, word, font, "white", "center", spacing)

    animation = Animation(41, 16, fps=30)
    for t in steps(36):
        glint = lerp(-12, 60, t)

        def shader(x: int, row: int):
            shine = 0.85 * math.exp(-(((x + row / 2 - glint) / 4) ** 2))
            lit = mix(mix(top, bottom, span(row, 2, 13)), "white", shine)
            return mix("black", lit, outline[x, row][0] / 255)

        animation.frame().shade(shader)
    animation.add(animation.frames[-1], 84)
    return animation
