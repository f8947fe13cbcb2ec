from _spinner import spinner


def build():
    return spinner(16, thickness=2.4)
