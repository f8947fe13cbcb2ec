"""A soft knock for each of the last three seconds: the fifth that the finish resolves."""

from assetkit import bell


def build():
    return bell("G5", 0.14).normalized(0.55)
