"""The standard's name, lettered dark for the white card."""

from assetkit import Canvas


def build():
    return Canvas(42, 8).text(21, 0, "MATTER", "bold_7", "black", "center", spacing=0)
