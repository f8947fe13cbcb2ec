"""Writes the animations that samples.h describes to the current folder."""

from pathlib import Path

from assetkit import Animation, anim_format

counter = Animation(4, 2, fps=10)
for section in ["item-0", "transition-0-to-1", "item-1", "transition-1-to-0"]:
    with counter.section(section):
        for _ in range(2):
            blue = len(counter.frames) + 1
            counter.frame(f"#0000{blue:02X}").rect(3, 0, 1, 2, "#FFFFFF")
Path("counter.anim").write_bytes(anim_format.encode(counter))

dots = Animation(33, 11, fps=10)
for item in range(3):
    with dots.section(f"item-{item}"):
        frame = dots.frame()
        for dot in range(3):
            frame.disc(5.5 + 11 * dot, 5.5, *((4.5, "mint") if dot == item else (2.5, "#555555")))
Path("dots.anim").write_bytes(anim_format.encode(dots))
