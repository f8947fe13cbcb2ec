"""A short, soft note by which to judge the volume."""

from assetkit import bell


def build():
    return bell("A5", 0.18).normalized()
