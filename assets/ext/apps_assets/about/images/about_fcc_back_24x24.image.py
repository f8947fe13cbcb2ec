from _marks import framed


def build():
    return framed(["FCC"], "bold_7", [8], spacing=0)
