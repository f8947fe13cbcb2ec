"""Embers around the summary's bar."""

from _badge import night
from assetkit import Animation, steps


def build():
    animation = Animation(72, 16, fps=30)
    for t in steps(60, loop=True):
        animation.add(night(t))
    return animation
