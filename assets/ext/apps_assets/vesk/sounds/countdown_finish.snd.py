"""The end of a phase. It has died away within the second that the timer still shows 00:00."""

from assetkit import bell


def build():
    return bell("C6", 0.9).mix(bell("C5", 0.9) * 0.5).mix(bell("G6", 0.8) * 0.4, 0.09).normalized()
