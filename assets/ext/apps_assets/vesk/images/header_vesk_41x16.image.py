from _lettering import header


def build():
    return header("VESK", "bold_10", y=3, spacing=1)
