"""The Open Font License asks that its text travel with the fonts."""

from assetkit.npm import MODULES


def build():
    return (MODULES / "galmuri/dist/LICENSE.txt").read_bytes()
