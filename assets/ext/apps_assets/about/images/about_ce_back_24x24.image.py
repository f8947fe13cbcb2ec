from _marks import bare


def build():
    return bare("CE", "bold_10", 7, spacing=2)
