from _lettering import header


def build():
    return header("CUSTOM", "regular_7", y=4, spacing=0)
