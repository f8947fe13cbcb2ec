from _transition import WORK, select


def build():
    return select(WORK)
