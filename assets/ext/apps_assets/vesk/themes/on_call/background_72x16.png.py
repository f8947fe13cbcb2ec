from assetkit import Canvas, mix

HANDSET = Canvas.grid("""
.##+......
####......
####......
###-......
*##.......
-##*......
.*##*.-##+
..*#######
...*######
....-*###.
""")


def build():
    blue = Canvas(72, 16).shade(lambda x, y: mix("#1458F0", "#0A2CA0", y / 15))
    canvas = Canvas(72, 16, "black")
    canvas.paste(blue.masked(Canvas(72, 16).rounded(0, 0, 72, 16, 3, "white")))
    canvas.text(17, 4, "ON CALL", "bold_10", "#00000090").text(17, 3, "ON CALL", "bold_10")
    return canvas.paste(HANDSET, 6, 3)
