from _marks import framed


def build():
    return framed(["UK", "CA"], "bold_7", [3, 13])
