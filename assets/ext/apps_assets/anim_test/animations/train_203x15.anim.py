"""A locomotive, facing right, with three lit carriages; wheels and rods turn, the lamp flickers."""

from assetkit import Animation, Canvas

CARRIAGES = [(0, "blue", "dark_blue"), (49, "green", "dark_green"), (98, "orange", "dark_orange")]
LOCOMOTIVE = 147
# Where a spoke points in each frame, one quarter turn apart.
SPOKES = [(0, -1), (1, 0), (0, 1), (-1, 0)]


def wheel(canvas: Canvas, x: int, y: int, radius: float, frame: int) -> None:
    canvas.disc(x + 0.5, y + 0.5, radius, "charcoal")
    dx, dy = SPOKES[frame % len(SPOKES)]
    canvas.pixel(x, y, "silver").pixel(x + dx, y + dy, "silver")


def carriage(canvas: Canvas, x: int, body: str, shade: str, frame: int) -> None:
    canvas.rect(x + 2, 2, 43, 1, "gray")
    canvas.rect(x + 1, 3, 45, 8, body)
    canvas.rect(x + 1, 9, 45, 1, shade)
    for window in range(x + 4, x + 42, 7):
        canvas.rect(window, 5, 4, 3, "yellow")
    canvas.rect(x + 46, 9, 3, 1, "gray")  # the coupling to the next one
    for offset in (7, 14, 32, 39):
        wheel(canvas, x + offset, 12, 2, frame)


def locomotive(canvas: Canvas, x: int, frame: int) -> None:
    canvas.rect(x + 2, 1, 15, 1, "charcoal")  # cab roof
    canvas.rect(x + 3, 2, 13, 9, "red")
    canvas.rect(x + 6, 3, 6, 3, "yellow")  # cab window
    canvas.rect(x + 17, 4, 34, 7, "red")  # boiler
    canvas.rect(x + 17, 4, 34, 1, "coral")
    canvas.rect(x + 17, 10, 34, 1, "dark_red")
    for band in (24, 34, 44):
        canvas.rect(x + band, 4, 1, 7, "dark_red")
    canvas.rect(x + 42, 0, 4, 4, "charcoal")  # chimney
    canvas.rect(x + 30, 2, 3, 2, "dark_yellow")  # dome
    canvas.rect(x + 51, 9, 4, 2, "gray")  # buffer beam
    canvas.polygon([(x + 50, 11), (x + 55, 11), (x + 55, 14), (x + 53, 14)], "gray")
    lamp = "yellow" if frame % 2 == 0 else "dark_yellow"
    canvas.rect(x + 51, 5, 2, 2, lamp)
    spokes = [(22, 2.5), (30, 2.5), (38, 2.5), (47, 2)]
    for offset, radius in spokes:
        wheel(canvas, x + offset, 12, radius, frame)
    dx, dy = SPOKES[frame % len(SPOKES)]
    canvas.line(x + 22 + dx, 12 + dy, x + 38 + dx, 12 + dy, "silver")  # the coupling rod


def build():
    animation = Animation(203, 15, fps=8)
    for frame_number in range(len(SPOKES)):
        frame = animation.frame()
        for x, body, shade in CARRIAGES:
            carriage(frame, x, body, shade, frame_number)
        locomotive(frame, LOCOMOTIVE, frame_number)
    return animation
