"""Lettered marks of our own for the compliance page: white on the OLED, 24 pixels square."""

from assetkit import Canvas

SIZE = 24


def framed(lines: list[str], font: str, tops: list[int], spacing: int = 1) -> Canvas:
    """Words inside a frame with round corners."""
    canvas = Canvas(SIZE, SIZE).rounded(0, 0, SIZE, SIZE, 4, "white")
    canvas.rounded(1, 1, SIZE - 2, SIZE - 2, 3, "black")
    for line, top in zip(lines, tops):
        canvas.text(SIZE / 2, top, line, font, "white", "center", spacing)
    return canvas


def bare(word: str, font: str, top: int, spacing: int = 1) -> Canvas:
    return Canvas(SIZE, SIZE).text(SIZE / 2, top, word, font, "white", "center", spacing)


def crossed_bin() -> Canvas:
    """An outlined wheeled bin, crossed, over a bar."""
    canvas = Canvas(SIZE, SIZE)
    canvas.rect(10, 2, 4, 1, "white")  # handle
    canvas.rect(6, 3, 12, 2, "white")  # lid
    for y in range(6, 17):  # the body narrows towards the wheels
        inset = (y - 6) // 5
        canvas.pixel(7 + inset, y, "white").pixel(16 - inset, y, "white")
    canvas.rect(8, 17, 8, 1, "white")
    canvas.rect(8, 18, 2, 2, "white").rect(14, 18, 2, 2, "white")  # wheels
    canvas.line(3, 1, 20, 20, "white")
    canvas.line(20, 1, 3, 20, "white")
    canvas.rect(4, 22, 16, 2, "white")
    return canvas
