"""Our lettered mark for the smart-home standard: an M in a ring, dark on the white card."""

from assetkit import Canvas


def build():
    canvas = Canvas(21, 21).ring(10.5, 10.5, 10.5, 1.6, "black")
    return canvas.text(10.5, 7, "M", "bold_7", "black", "center")
