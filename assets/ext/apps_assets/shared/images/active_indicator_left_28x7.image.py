"""Chevrons that darken towards the title of the white mirror card."""

from assetkit import Canvas, fade, lerp, steps

CHEVRON = Canvas.grid("KK...\n.KK..\n..KK.\n...KK\n..KK.\n.KK..\nKK...")


def build():
    canvas = Canvas(28, 7)
    for index, t in enumerate(steps(5)):
        canvas.paste(CHEVRON.tinted(fade("black", lerp(0.15, 1, t))), 3 + 5 * index)
    return canvas
