from _badge import backdrop, loop, rising


def build():
    return loop(41, 16, lambda t: rising(backdrop(41, "#033A1A", "#044E24"), t, 7, ["green"] * 2))
