from _marks import crossed_bin


def build():
    return crossed_bin()
