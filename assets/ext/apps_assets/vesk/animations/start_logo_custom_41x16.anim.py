from _logo import logo


def build():
    return logo("CUSTOM", "regular_7", y=4, spacing=0, top="yellow", bottom="orange")
