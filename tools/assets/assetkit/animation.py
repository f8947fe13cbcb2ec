"""Frames and named sections."""

import contextlib
from collections.abc import Iterator

from .canvas import Canvas
from .color import Color


class Animation:
    """The section "default", all frames, always exists.

    `format` is "bgr888", "bgra8888" or "gray4" (the OLED's 16 opaque levels); None picks one of
    the first two.
    """

    def __init__(self, width: int, height: int, fps: int = 30, format: str | None = None):
        self.width, self.height, self.fps, self.format = width, height, fps, format
        self.frames: list[Canvas] = []
        #: Name, first frame, last frame. Sections may overlap.
        self.sections: list[tuple[str, int, int]] = []

    def frame(self, background: Color = "clear") -> Canvas:
        """Appends an empty frame and returns it, to be drawn on."""
        self.frames.append(Canvas(self.width, self.height, background))
        return self.frames[-1]

    def add(self, canvas: Canvas, count: int = 1) -> None:
        """Appends a finished picture, held for `count` frames."""
        if (canvas.width, canvas.height) != (self.width, self.height):
            raise ValueError(f"a frame must be {self.width} x {self.height}")
        self.frames += [canvas.copy()] * count

    @contextlib.contextmanager
    def section(self, name: str) -> Iterator[None]:
        """Names the frames that are appended inside the `with` block."""
        first = len(self.frames)
        yield
        self.sections.append((name, first, len(self.frames) - 1))
