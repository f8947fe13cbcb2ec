"""The words of the badges."""

from assetkit import Canvas


def caption(word: str) -> Canvas:
    """White over a shadow, which keeps it legible on the brightest fill."""
    canvas = Canvas(41, 16).text(20, 4, word, "bold_10", "#00000090", "center", spacing=1)
    return canvas.text(20, 3, word, "bold_10", "white", "center", spacing=1)


def header(word: str, font: str, y: int, spacing: int) -> Canvas:
    """A white badge for the OLED, with the word cut out."""
    canvas = Canvas(41, 16).rounded(0, 0, 41, 16, 3, "white")
    return canvas.text(20.5, y, word, font, "black", "center", spacing)
