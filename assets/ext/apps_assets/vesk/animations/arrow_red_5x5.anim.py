from _arrow import arrow


def build():
    return arrow("#FF3C4A")
