"""Multiplied over the badge's layers, it rounds their corners and parts them from the time."""

from assetkit import Canvas


def build():
    return Canvas(41, 16, "black").rounded(0, 0, 40, 16, 3, "white")
