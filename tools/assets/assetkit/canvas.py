"""A small RGBA picture and the ways to draw on it."""

import io
import math
from collections.abc import Callable

from PIL import Image, ImageChops, ImageDraw

from .color import Color, color, fade, palette
from .ease import clamp
from .font import font as shared_font
from .text_source import lines

_SUPERSAMPLING = 8


class Canvas:
    """Drawing blends over what is there, clips at the edges and returns the canvas.

    Pixel (x, y) covers x to x + 1, so the centre of an 8 x 8 picture is (4, 4). `pixel`, `rect`,
    `line`, `text` and `paste` are crisp and round their coordinates; the other shapes are smooth.
    `image` is the Pillow image, for whatever is missing here.
    """

    def __init__(self, width: int, height: int, background: Color = "clear"):
        self.image = Image.new("RGBA", (width, height), color(background))
        #: The pixel format of an ".image" file; None picks rgb888 or argb8888.
        self.format: str | None = None

    @classmethod
    def of(cls, image: Image.Image) -> "Canvas":
        canvas = cls(0, 0)
        canvas.image = image.convert("RGBA")
        return canvas

    @classmethod
    def grid(cls, text: str, colors: dict[str, Color] | None = None) -> "Canvas":
        """Pixel art, a palette character per pixel. Lines like `x = #FF8800` add characters."""
        keys, rows, pixel_format = dict(palette()), [], None
        for line in lines(text):
            match line.split():
                case [key, "=", value]:
                    keys[key] = color(value)
                case ["format", name]:
                    pixel_format = name
                case _:
                    rows.append(line)
        keys |= {key: color(value) for key, value in (colors or {}).items()}
        for row in rows:
            if len(row) != len(rows[0]):
                raise ValueError(f"the row {row} is not {len(rows[0])} wide like the first")
            if unknown := set(row) - keys.keys():
                raise ValueError(f"no colour for {unknown} in the row {row}")
        canvas = cls(len(rows[0]), len(rows))
        canvas.image.putdata([keys[key] for row in rows for key in row])
        canvas.format = pixel_format
        return canvas

    @property
    def width(self) -> int:
        return self.image.width

    @property
    def height(self) -> int:
        return self.image.height

    def __getitem__(self, xy: tuple[int, int]) -> tuple:
        return self.image.getpixel(xy)

    def copy(self) -> "Canvas":
        return Canvas.of(self.image)

    def mirrored(self) -> "Canvas":
        """A copy with left and right swapped."""
        return Canvas.of(self.image.transpose(Image.Transpose.FLIP_LEFT_RIGHT))

    def tinted(self, tint: Color) -> "Canvas":
        """A copy with the same shape in one colour."""
        return Canvas(self.width, self.height)._through(self.image.getchannel("A"), tint)

    def masked(self, shape: "Canvas") -> "Canvas":
        """A copy of only what lies within another picture of the same size."""
        result, alpha = self.copy(), self.image.getchannel("A")
        result.image.putalpha(ImageChops.multiply(alpha, shape.image.getchannel("A")))
        return result

    def paste(self, other: "Canvas", x: float = 0, y: float = 0, opacity: float = 1) -> "Canvas":
        layer = Image.new("RGBA", self.image.size)
        layer.paste(other.image, (round(x), round(y)))
        if opacity < 1:
            layer.putalpha(layer.getchannel("A").point(lambda a: round(a * clamp(opacity))))
        self.image.alpha_composite(layer)
        return self

    def shade(self, shader: Callable[[int, int], Color | None]) -> "Canvas":
        """Asks `shader(x, y)` for the colour of every pixel; None leaves the pixel alone."""
        layer = Image.new("RGBA", self.image.size)
        values = (shader(x, y) for y in range(self.height) for x in range(self.width))
        layer.putdata([color(value or (0, 0, 0, 0)) for value in values])
        self.image.alpha_composite(layer)
        return self

    def pixel(self, x: float, y: float, fill: Color) -> "Canvas":
        x, y = round(x), round(y)
        if 0 <= x < self.width and 0 <= y < self.height:
            self.image.alpha_composite(Image.new("RGBA", (1, 1), color(fill)), (x, y))
        return self

    def rect(self, x: float, y: float, width: float, height: float, fill: Color) -> "Canvas":
        return self.paste(Canvas(max(round(width), 0), max(round(height), 0), fill), x, y)

    def line(self, x0: float, y0: float, x1: float, y1: float, fill: Color) -> "Canvas":
        """One pixel wide, both ends included."""
        mask = Image.new("L", self.image.size)
        ImageDraw.Draw(mask).line([round(value) for value in (x0, y0, x1, y1)], 255)
        return self._through(mask, fill)

    def text(
        self,
        x: float,
        y: float,
        text: str,
        font: str = "regular_5",
        fill: Color = "white",
        align: str = "left",
        spacing: int = 0,
    ) -> "Canvas":
        """One line with the top of its capitals at y; x is its "left", "center" or "right"."""
        face = shared_font(font)
        share = {"left": 0, "center": 0.5, "right": 1}[align]
        pen = math.floor(x - share * face.width(text, spacing) + 0.5)
        points = []
        for char in text:
            glyph = face.glyphs[char]
            for row, cells in enumerate(glyph.rows, round(y) + face.cap - glyph.top):
                points += [(pen + glyph.left + i, row) for i, c in enumerate(cells) if c == "#"]
            pen += glyph.advance + spacing
        mask = Image.new("L", self.image.size)
        ImageDraw.Draw(mask).point(points, 255)
        return self._through(mask, fill)

    def spark(self, x: float, y: float, fill: Color) -> "Canvas":
        """A pixel between pixels, shared among its four neighbours: a particle that glides."""
        left, top = math.floor(x), math.floor(y)
        for column, across in ((left, 1 - (x - left)), (left + 1, x - left)):
            for row, down in ((top, 1 - (y - top)), (top + 1, y - top)):
                self.pixel(column, row, fade(fill, across * down))
        return self

    def disc(self, x: float, y: float, radius: float, fill: Color) -> "Canvas":
        return self.ring(x, y, radius, radius + 1, fill)

    def ring(self, x: float, y: float, radius: float, width: float, fill: Color) -> "Canvas":
        """`radius` is the outer one."""

        def coverage(column: int, row: int) -> int:
            depth = radius - math.hypot(column + 0.5 - x, row + 0.5 - y)
            return round(255 * (clamp(depth + 0.5) - clamp(depth - width + 0.5)))

        mask = Image.new("L", self.image.size)
        mask.putdata([coverage(c, r) for r in range(self.height) for c in range(self.width)])
        return self._through(mask, fill)

    def rounded(
        self, x: float, y: float, width: float, height: float, radius: float, fill: Color
    ) -> "Canvas":
        """A rectangle with round corners."""

        def coverage(column: int, row: int) -> int:
            across = abs(column + 0.5 - x - width / 2) - width / 2 + radius
            down = abs(row + 0.5 - y - height / 2) - height / 2 + radius
            return round(255 * clamp(radius + 0.5 - math.hypot(max(across, 0), max(down, 0))))

        mask = Image.new("L", self.image.size)
        mask.putdata([coverage(c, r) for r in range(self.height) for c in range(self.width)])
        return self._through(mask, fill)

    def polygon(self, points: list[tuple[float, float]], fill: Color) -> "Canvas":
        scale = _SUPERSAMPLING
        mask = Image.new("L", (self.width * scale, self.height * scale))
        ImageDraw.Draw(mask).polygon([(x * scale - 0.5, y * scale - 0.5) for x, y in points], 255)
        return self._through(mask.reduce(scale), fill)

    def png(self) -> bytes:
        data = io.BytesIO()
        self.image.save(data, "PNG", optimize=True)
        return data.getvalue()

    def _through(self, mask: Image.Image, fill: Color) -> "Canvas":
        rgba = color(fill)
        layer = Image.new("RGBA", self.image.size, rgba)
        layer.putalpha(mask if rgba[3] == 255 else mask.point(lambda a: a * rgba[3] // 255))
        self.image.alpha_composite(layer)
        return self
