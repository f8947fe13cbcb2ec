"""The ".anim" file; lib/anim_file/anim_format.h has the layout.

Each frame gets the mask and pixel encodings that make it smallest. The first frame of a section
carries every pixel, since the player may come to it from anywhere.
"""

import itertools
import struct
from collections.abc import Collection, Iterator
from dataclasses import dataclass

from .animation import Animation
from .canvas import Canvas

Pixel = tuple[int, int, int, int]

COLOR_FORMATS = ("bgr888", "gray4", "bgra8888")
MASK_ENCODINGS = ("black", "white", "rle_first_black", "rle_first_white", "bitmap")
PIXEL_ENCODINGS = ("raw", "rle", "qoi")

_HEADER = struct.Struct("<8sBBBBHHBxIIII")
_SECTION = struct.Struct("<III")
_BLOCK_SIZES = {"bgr888": 3, "gray4": 1, "bgra8888": 4}
_MAX_LENGTH = 0xFFFF


@dataclass
class _Frame:
    mask_encoding: str
    mask: str
    pixel_encoding: str
    pixels: bytes

    def encode(self) -> bytes:
        joint = MASK_ENCODINGS.index(self.mask_encoding) << 4
        joint |= PIXEL_ENCODINGS.index(self.pixel_encoding)
        mask = int("0" + self.mask + "0" * (-len(self.mask) % 8), 2)
        header = struct.pack("<BHH", joint, len(self.mask), len(self.pixels))
        return header + mask.to_bytes((len(self.mask) + 7) // 8, "big") + self.pixels


def _run_length_mask(changed: list[bool]) -> str:
    lengths = []
    for _, run in itertools.groupby(changed):
        length = len(list(run))
        while length > 255:
            lengths += [255, 0]
            length -= 255
        lengths.append(length)
    return "".join(f"{n:03b}" if n < 7 else f"111{n:08b}" for n in lengths)


def _masks(changed: list[bool]) -> Iterator[tuple[str, str]]:
    """Every way to write the mask, as its encoding and its bits."""
    if not any(changed):
        yield "black", ""
    if all(changed):
        yield "white", ""
    yield "rle_first_white" if changed[0] else "rle_first_black", _run_length_mask(changed)
    yield "bitmap", "".join("01"[bit] for bit in changed)


def _raw(pixels: list[Pixel], color_format: str) -> bytes:
    if color_format == "gray4":
        levels = [pixel[0] for pixel in pixels] + [0]
        return bytes(high | low >> 4 for high, low in zip(levels[::2], levels[1::2]))
    size = _BLOCK_SIZES[color_format]
    return bytes([value for r, g, b, a in pixels for value in (b, g, r, a)[:size]])


def _run_length(data: bytes, block_size: int) -> bytes:
    out, literals = bytearray(), []

    def flush() -> None:
        for start in range(0, len(literals), 127):
            chunk = literals[start : start + 127]
            out.extend(bytes([0x80 | len(chunk)]) + b"".join(chunk))
        literals.clear()

    blocks = [data[start : start + block_size] for start in range(0, len(data), block_size)]
    for block, run in itertools.groupby(blocks):
        count = len(list(run))
        if count * block_size <= 2 + block_size:
            literals += [block] * count
            continue
        flush()
        for done in range(0, count, 127):
            out.extend(bytes([min(count - done, 127)]) + block)
    flush()
    return bytes(out)


def _qoi_chunk(pixel: Pixel, previous: Pixel) -> tuple[int, ...]:
    if pixel[3] != previous[3]:
        return 0xFF, *pixel
    red = (pixel[0] - previous[0] + 128) % 256 - 128
    green = (pixel[1] - previous[1] + 128) % 256 - 128
    blue = (pixel[2] - previous[2] + 128) % 256 - 128
    if -2 <= red < 2 and -2 <= green < 2 and -2 <= blue < 2:
        return (0x40 | (red + 2) << 4 | (green + 2) << 2 | blue + 2,)
    if -32 <= green < 32 and -8 <= red - green < 8 and -8 <= blue - green < 8:
        return 0x80 | green + 32, (red - green + 8) << 4 | blue - green + 8
    return 0xFE, *pixel[:3]


def _qoi(pixels: list[Pixel]) -> bytes:
    out, previous, seen = bytearray(), (0, 0, 0, 255), [(0, 0, 0, 0)] * 64
    for pixel, run in itertools.groupby(pixels):
        count = len(list(run))
        slot = (pixel[0] * 3 + pixel[1] * 5 + pixel[2] * 7 + pixel[3] * 11) % 64
        if pixel != previous:
            out.extend([slot] if seen[slot] == pixel else _qoi_chunk(pixel, previous))
            count -= 1
        for done in range(0, count, 62):
            out.append(0xC0 | min(count - done, 62) - 1)
        previous = seen[slot] = pixel
    return bytes(out)


def _candidates(pixels: list[Pixel], changed: list[bool], color_format: str) -> Iterator[_Frame]:
    selected = list(itertools.compress(pixels, changed))
    raw = _raw(selected, color_format)
    codings = raw, _run_length(raw, _BLOCK_SIZES[color_format]), _qoi(selected)
    for mask_encoding, mask in _masks(changed):
        for pixel_encoding, data in zip(PIXEL_ENCODINGS, codings):
            # The reader's frame buffer holds little more than four bytes a pixel.
            if len(mask) <= _MAX_LENGTH and len(data) <= min(_MAX_LENGTH, 4 * len(pixels)):
                yield _Frame(mask_encoding, mask, pixel_encoding, data)


def _pixels(canvas: Canvas, color_format: str) -> list[Pixel]:
    """The picture as the reader will give it back."""
    if color_format == "bgra8888":
        return [pixel if pixel[3] else (0, 0, 0, 0) for pixel in canvas.image.getdata()]
    image = Canvas(canvas.width, canvas.height, "black").paste(canvas).image
    if color_format == "gray4":
        image = image.convert("L").point(lambda level: level & 0xF0).convert("RGBA")
    return list(image.getdata())


def _frames(
    animation: Animation, color_format: str, masks: Collection[str], codings: Collection[str]
) -> Iterator[_Frame]:
    def candidates(pixels: list[Pixel], changed: list[bool]) -> list[_Frame]:
        frames = _candidates(pixels, changed, color_format)
        return [f for f in frames if f.mask_encoding in masks and f.pixel_encoding in codings]

    entries = {0} | {first for _, first, _ in animation.sections}
    previous = []
    for index, canvas in enumerate(animation.frames):
        pixels = _pixels(canvas, color_format)
        everything = [True] * len(pixels)
        changed = everything if index in entries else [a != b for a, b in zip(pixels, previous)]
        allowed = candidates(pixels, changed)
        if not allowed or len(pixels) / 2 < sum(changed) < len(pixels):
            allowed += candidates(pixels, everything)
        if not allowed:
            raise ValueError(f"no encoding holds frame {index}")
        yield min(allowed, key=lambda frame: len(frame.mask) + 8 * len(frame.pixels))
        previous = pixels


def encode(
    animation: Animation,
    masks: Collection[str] = MASK_ENCODINGS,
    codings: Collection[str] = PIXEL_ENCODINGS,
) -> bytes:
    """`masks` and `codings` limit the encodings to choose from."""
    count = len(animation.frames)
    sections = [("default", 0, count - 1), *animation.sections]
    for name, first, last in sections:
        if not 0 <= first <= last < count:
            raise ValueError(f"the section {name} has no frames, or some that do not exist")
    opaque = all(frame.image.getchannel("A").getextrema()[0] == 255 for frame in animation.frames)
    color_format = animation.format or ("bgr888" if opaque else "bgra8888")

    frames = list(_frames(animation, color_format, masks, codings))
    encoded = [frame.encode() for frame in frames]
    table_size = sum(_SECTION.size + len(name.encode()) + 1 for name, _, _ in sections)
    offsets = list(itertools.accumulate(map(len, encoded), initial=_HEADER.size + table_size))
    table = b"".join(
        _SECTION.pack(first, last, offsets[first]) + name.encode() + b"\0"
        for name, first, last in sections
    )
    header = _HEADER.pack(
        b"doduvur1",
        0,
        animation.width,
        animation.height,
        COLOR_FORMATS.index(color_format),
        max(len(frame.mask) for frame in frames),
        max(len(frame.pixels) * (frame.pixel_encoding != "raw") for frame in frames),
        animation.fps,
        table_size,
        offsets[-1] - offsets[0],
        len(sections),
        count,
    )
    return header + table + b"".join(encoded)
