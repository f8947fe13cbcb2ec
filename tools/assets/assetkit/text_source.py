"""What the palette, the pixel grids and the font sheets have in common."""

from collections.abc import Iterator


def lines(text: str) -> Iterator[str]:
    """The stripped lines, without empty ones and `//` comments."""
    for line in text.splitlines():
        line = line.strip()
        if line and not line.startswith("//"):
            yield line
