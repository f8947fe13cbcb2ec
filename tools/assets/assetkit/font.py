"""Font sheets (`*.font.txt`): reading them and writing the binary font."""

import functools
import json
import os
import re
import subprocess
from dataclasses import dataclass
from pathlib import Path

from . import npm
from .paths import SHARED, TOOLS
from .text_source import lines

HAIR_SPACE = "\u200a"
REQUIRED = "".join(map(chr, range(0x20, 0x7F))) + "▶‹›∞" + HAIR_SPACE


@dataclass(frozen=True)
class Glyph:
    """`rows` of "#" and ".", placed `left` of the pen with their top `top` above the baseline."""

    advance: int
    left: int = 0
    top: int = 0
    rows: tuple[str, ...] = ()


@dataclass
class Font:
    """A line is `ascent` rows above the baseline and `descent` below; capitals are `cap` high."""

    cap: int
    ascent: int
    descent: int
    glyphs: dict[str, Glyph]

    @property
    def line_height(self) -> int:
        return self.ascent + self.descent

    def width(self, text: str, spacing: int = 0) -> int:
        """From the pen's start to the end of the last glyph, without the gap after it."""
        return max(sum(self.glyphs[char].advance + spacing for char in text) - spacing - 1, 0)

    def encode(self) -> bytes:
        description = {
            "size": self.cap,
            "ascent": self.ascent,
            "descent": -self.descent,
            "typoAscent": self.ascent,
            "typoDescent": -self.descent,
            "typoLineGap": 0,
            "underlinePosition": -1,
            "underlineThickness": 1,
            "glyphs": [_describe(char, glyph) for char, glyph in sorted(self.glyphs.items())],
        }
        return subprocess.run(
            ["node", TOOLS / "write_font.js"],
            input=json.dumps(description).encode(),
            env={**os.environ, "NODE_PATH": str(npm.MODULES)},
            stdout=subprocess.PIPE,
            check=True,
        ).stdout


def _describe(char: str, glyph: Glyph) -> dict:
    width, height = len(glyph.rows[0]) if glyph.rows else 0, len(glyph.rows)
    return {
        "code": ord(char),
        "advanceWidth": glyph.advance,
        "bbox": {"x": glyph.left, "y": glyph.top - height, "width": width, "height": height},
        "kerning": {},
        "pixels": [[255 * (cell == "#") for cell in row] for row in glyph.rows],
    }


def _trimmed(advance: int, left: int, top: int, rows: list[str]) -> Glyph:
    inked = [index for index, row in enumerate(rows) if "#" in row]
    if not inked:
        return Glyph(advance)
    return Glyph(advance, left, top - inked[0], tuple(rows[inked[0] : inked[-1] + 1]))


def _import_bdf(package_path: str, ranges: list[str]) -> dict[str, Glyph]:
    """The glyphs of a BDF font from an npm package that lie in hexadecimal ranges like 20-7E."""
    wanted = set()
    for text in ranges:
        first, _, last = text.partition("-")
        wanted.update(range(int(first, 16), int(last or first, 16) + 1))
    record = r"ENCODING (\d+)\n.*\nDWIDTH (\d+) 0\nBBX (.*)\nBITMAP\n([0-9A-F\n]*)ENDCHAR"
    glyphs = {}
    for code, advance, box, bitmap in re.findall(record, (npm.MODULES / package_path).read_text()):
        if int(code) in wanted:
            width, height, left, bottom = map(int, box.split())
            bits = [f"{int(row, 16):0{4 * len(row)}b}"[:width] for row in bitmap.split()]
            rows = [row.replace("1", "#").replace("0", ".") for row in bits]
            glyphs[chr(int(code))] = _trimmed(int(advance), left, bottom + height, rows)
    return glyphs


def _read_block(chars: list[str], rows: list[list[str]], cap: int) -> dict[str, Glyph]:
    """Glyphs drawn side by side, their first row at the height of the capitals."""
    if any(len(row) != len(chars) for row in rows):
        raise ValueError(f"the block {' '.join(chars)} needs {len(chars)} columns in every row")
    glyphs = {}
    for char, cells in zip(chars, zip(*rows)):
        if len({len(row) for row in cells}) != 1 or set("".join(cells)) - set("#."):
            raise ValueError(f"the glyph {char} is not a rectangle of # and .")
        glyphs[char] = _trimmed(len(cells[0]) + 1, 0, cap, list(cells))
    return glyphs


def read_font(path: Path) -> Font:
    numbers, blocks, glyphs, capitals_only = {}, [], {}, False
    for line in lines(path.read_text()):
        keyword, *words = line.split()
        if keyword in ("cap", "ascent", "descent", "space"):
            numbers[keyword] = int(words[0])
        elif keyword == "import":
            glyphs |= _import_bdf(words[0], words[1:])
        elif keyword == "capitals-only":
            capitals_only = True
        elif keyword == "glyphs":
            blocks.append((words, []))
        elif blocks:
            blocks[-1][1].append(line.split())
        else:
            raise ValueError(f"unknown line {line!r}")

    result = Font(numbers["cap"], numbers["ascent"], numbers["descent"], {})
    # An imported glyph that leaves the line, a stacked accent say, would be shown cut off.
    for char, glyph in glyphs.items():
        if glyph.top <= result.ascent and len(glyph.rows) - glyph.top <= result.descent:
            result.glyphs[char] = glyph
    for chars, rows in blocks:
        if len(rows) > result.cap + result.descent:
            raise ValueError(f"the block {' '.join(chars)} reaches below the line")
        result.glyphs |= _read_block(chars, rows, result.cap)
    if capitals_only:
        result.glyphs |= {c.lower(): g for c, g in result.glyphs.items() if "A" <= c <= "Z"}
    result.glyphs |= {" ": Glyph(numbers["space"]), HAIR_SPACE: Glyph(1)}
    if missing := [char for char in REQUIRED if char not in result.glyphs]:
        raise ValueError(f"missing glyphs: {' '.join(missing)}")
    return result


@functools.cache
def font(name: str) -> Font:
    """A shared font by the end of its name: "tiny", "regular_5", "bold_10"."""
    (path,) = (SHARED / "fonts").glob(f"*_{name}.font.txt")
    return read_font(path)
