"""Two rising notes, loud and clear enough to tell that the amplifier and speaker work."""

from assetkit import bell, silence


def build():
    return (bell("C6", 0.25) + silence(0.05) + bell("G6", 0.35)).normalized()
