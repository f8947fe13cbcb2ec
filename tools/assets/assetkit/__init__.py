"""What asset scripts draw and synthesise with. docs/assets.md is the guide."""

from . import ease
from .animation import Animation
from .canvas import Canvas
from .color import Color, color, fade, gray, mix, ramp
from .ease import clamp, lerp, span, steps
from .font import font
from .paths import ASSETS, SHARED
from .sources import load
from .synth import Sound, bell, noise, note, silence, tone

__all__ = [
    "ASSETS", "SHARED", "Animation", "Canvas", "Color", "Sound", "bell", "clamp", "color", "ease",
    "fade", "font", "gray", "lerp", "load", "mix", "noise", "note", "ramp", "silence", "span",
    "steps", "tone",
]  # fmt: skip
