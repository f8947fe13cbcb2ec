"""A card behind each column of the overview, which glows in step with its text."""

from assetkit import Animation, mix, span

CARDS = ((0, 0, "#3A0006", "#B00012"), (37, 1000, "#022A12", "#0A9A40"))


def build():
    animation = Animation(72, 16, fps=30)
    for ms in range(0, 2400, 33):
        frame = animation.frame("black")
        for x, start_ms, inside, edge in CARDS:
            lit = span(ms - start_ms, 0, 250) - span(ms - start_ms, 1000, 1250)
            frame.rounded(x, 0, 35, 16, 3, mix("#0C0D10", inside, lit))
            for side in (x, x + 34):
                frame.rounded(side, 8 - 5 * lit, 1, 10 * lit, 0.5, mix("#0C0D10", edge, lit))
    return animation
