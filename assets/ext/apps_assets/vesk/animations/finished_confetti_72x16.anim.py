"""Confetti that tumbles without end, and keeps out of the way of the words in the middle."""

import math
import random

from assetkit import Animation, fade, span, steps

COLORS = ["red", "yellow", "mint", "cyan", "pink", "orange", "violet"]
COUNT = 42


def build():
    animation = Animation(72, 16, fps=20)
    for t in steps(80, loop=True):
        frame, source = animation.frame("black"), random.Random(5)
        for index in range(COUNT):
            age = (t * source.choice((1, 2, 2)) + index * 0.382) % 1
            turn = math.tau * (2 * age + source.random())
            x, y = (index + 0.5) * 72 / COUNT - 1 + 1.5 * math.sin(turn), age * 19 - 2
            clear = max(span(abs(x - 35), 17, 21), span(abs(y - 8), 4.5, 7))
            tint = fade(COLORS[index % len(COLORS)], clear)
            flat = math.cos(turn) > 0
            frame.rect(x, y, 2 if flat else 1, 1 if flat else 2, tint)
    return animation
