"""The blue badge breathing, while the device waits for a phone."""

import math

from assetkit import Animation, load, mix, steps
from assetkit.paths import ASSETS


def build():
    badge = load(ASSETS / "ext/apps_assets/ble_settings/images/ble_front_8x8.image.txt")
    animation = Animation(8, 8, fps=30)
    for t in steps(45, loop=True):
        glow = 0.5 + 0.5 * math.cos(t * math.tau)

        def shader(x: int, y: int):
            pixel = badge[x, y]
            if pixel[3] == 0 or pixel[:3] == (255, 255, 255):
                return pixel
            return (*mix("dark_blue", pixel, 0.35 + 0.65 * glow)[:3], pixel[3])

        animation.frame().shade(shader)
    return animation
