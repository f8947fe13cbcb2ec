from _logo import logo


def build():
    return logo("VESK", "bold_10", y=3, spacing=1, top="#FF4038", bottom="red")
