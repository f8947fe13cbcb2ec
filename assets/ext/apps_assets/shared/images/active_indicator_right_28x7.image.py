from assetkit import SHARED, load


def build():
    return load(SHARED / "images/active_indicator_left_28x7.image.py").mirrored()
