from _badge import embers, loop


def build():
    return loop(41, 16, lambda t: embers(41, t))
