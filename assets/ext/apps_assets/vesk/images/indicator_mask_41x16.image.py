"""Multiplied over the badge's layers, it rounds their corners."""

from assetkit import Canvas


def build():
    return Canvas(41, 16, "black").rounded(0, 0, 41, 16, 3, "white")
