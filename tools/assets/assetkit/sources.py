"""Turns one source into one file. A source named `NAME.OUT.IN` yields `NAME.OUT`."""

import re
import runpy
import sys
from pathlib import Path

from PIL import Image

from . import anim_format, image_format
from .animation import Animation
from .canvas import Canvas
from .font import Font, read_font
from .synth import Sound, read_wav

Asset = Canvas | Animation | Sound | Font | bytes | str


def _run_script(path: Path) -> Asset:
    sys.path.insert(0, str(path.parent))
    try:
        return runpy.run_path(str(path))["build"]()
    finally:
        sys.path.pop(0)


def _read_grid(path: Path) -> Canvas:
    return Canvas.grid(path.read_text())


_READERS = {
    ".font.txt": read_font,
    ".image.txt": _read_grid,
    ".png.txt": _read_grid,
    ".image.png": lambda path: Canvas.of(Image.open(path)),
    ".snd.wav": read_wav,
    ".py": _run_script,
}

_ENCODERS = {
    (Canvas, ".image"): image_format.encode,
    (Canvas, ".png"): Canvas.png,
    (Animation, ".anim"): anim_format.encode,
    (Sound, ".snd"): Sound.encode,
    (Font, ".font"): Font.encode,
}


def _reader(source: Path):
    return next((read for end, read in _READERS.items() if source.name.endswith(end)), None)


def find(folder: Path) -> list[Path]:
    """The sources below a folder. Names that start with "_" or "." are material for scripts."""
    return sorted(
        path
        for path in folder.rglob("*")
        if path.is_file() and not any(part[0] in "_." for part in path.relative_to(folder).parts)
    )


def output_name(source: Path) -> str:
    return source.stem if _reader(source) else source.name


def load(source: Path | str) -> Asset:
    """What a source holds. Scripts use it to build on other sources."""
    source = Path(source)
    return (_reader(source) or Path.read_bytes)(source)


def convert(source: Path) -> bytes:
    asset, output = load(source), Path(output_name(source))
    if isinstance(asset, bytes | str):
        return asset.encode() if isinstance(asset, str) else asset
    size = re.search(r"_(\d+)x(\d+)$", output.stem)
    if size and (asset.width, asset.height) != tuple(map(int, size.groups())):
        raise ValueError(f"it is {asset.width}x{asset.height}, which is not what its name says")
    if (type(asset), output.suffix) not in _ENCODERS:
        raise ValueError(f"a {type(asset).__name__} cannot be written as {output.name}")
    return _ENCODERS[type(asset), output.suffix](asset)
