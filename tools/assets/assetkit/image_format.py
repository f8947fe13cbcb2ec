"""The ".image" file: a 12-byte header, a palette if the format has one, then the rows."""

import struct

from .canvas import Canvas

_MAGIC = 0x19
_FORMAT_CODES = {"l8": 0x06, "i1": 0x07, "rgb888": 0x0F, "argb8888": 0x10, "al88": 0x15}


def _one_bit(canvas: Canvas) -> tuple[bytes, bytes]:
    """The palette, with the more transparent colour first, and the rows."""
    colors = sorted(set(canvas.image.getdata()), key=lambda rgba: (rgba[3], rgba))
    if len(colors) != 2:
        raise ValueError(f"the format i1 takes two colours, not {len(colors)}")
    bits = canvas.image.convert("1")
    bits.putdata([255 * colors.index(rgba) for rgba in canvas.image.getdata()])
    return b"".join(bytes((b, g, r, a)) for r, g, b, a in colors), bits.tobytes()


def encode(canvas: Canvas) -> bytes:
    image, palette = canvas.image, b""
    opaque = image.getchannel("A").getextrema()[0] == 255
    name = canvas.format or ("rgb888" if opaque else "argb8888")
    if name in ("l8", "rgb888") and not opaque:
        raise ValueError(f"the format {name} has no transparency")
    match name:
        case "l8":
            rows = image.convert("L").tobytes()
        case "al88":
            rows = image.convert("LA").tobytes()
        case "rgb888":
            rows = image.convert("RGB").tobytes("raw", "BGR")
        case "argb8888":
            rows = image.tobytes("raw", "BGRA")
        case "i1":
            palette, rows = _one_bit(canvas)
        case _:
            raise ValueError(f"the format {name} is not one of {', '.join(_FORMAT_CODES)}")
    stride = len(rows) // image.height
    header = struct.pack("<BBHHHHH", _MAGIC, _FORMAT_CODES[name], 0, *image.size, stride, 0)
    return header + palette + rows
