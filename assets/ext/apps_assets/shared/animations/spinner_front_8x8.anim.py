from _spinner import spinner


def build():
    return spinner(8, thickness=1.6)
