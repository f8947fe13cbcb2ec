"""Embers around the summary's bar."""

from _badge import backdrop, rising
from assetkit import Animation, steps


def build():
    animation = Animation(72, 16, fps=30)
    for t in steps(60, loop=True):
        animation.add(rising(backdrop(72, "black", "#200003"), t, 26, ["yellow", "orange", "red"]))
    return animation
