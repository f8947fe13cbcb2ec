from _transition import REST, select


def build():
    return select(REST)
