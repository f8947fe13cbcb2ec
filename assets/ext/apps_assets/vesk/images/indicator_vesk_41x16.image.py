from _lettering import caption


def build():
    return caption("VESK")
