from _marks import framed


def build():
    return framed(["RoHS"], "regular_5", [9], spacing=0)
