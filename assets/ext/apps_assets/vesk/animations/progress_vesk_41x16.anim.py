"""Pushed in from the left as the work goes on."""

from _badge import fill, loop


def build():
    return loop(41, 16, lambda t: fill(41, t))
