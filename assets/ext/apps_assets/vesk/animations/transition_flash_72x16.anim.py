"""A warm flash. It is added to the screen."""

from _transition import mask
from assetkit import ease, ramp


def build():
    colors = ["black", "#C07800", "#FFF4D8"]
    return mask(125, 125, lambda x, y, t: ramp(colors, ease.smooth(1.1 * (1 - abs(t)))))
