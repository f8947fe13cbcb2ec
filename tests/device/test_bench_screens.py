"""The chip's benches draw the device's own screens: each frame that a bench of the Cortex-M33 image
reports is what the simulated device shows on the same screen."""

import json
import subprocess
from pathlib import Path

import PIL.Image
import pytest

ROOT = Path(__file__).resolve().parents[2]
FIRMWARE = ROOT / "build/firmware"
SIZES = {"front": ("RGB", (72, 16)), "back": ("L", (160, 80))}
# On the back, the mirror's picture of the counting screen's indicator, whose particles play at
# another phase on the device.
MIRRORED_INDICATOR = (2, 24, 84, 56)


def bench_frames(bench: str, image: str = "device-screens") -> dict[tuple[str, str], PIL.Image.Image]:
    """The frames that the bench reports, by screen and display, as the panels would show them
    drawn: the front's pixels are stored blue first."""
    bench_image = FIRMWARE / f"bench-{image}.json"
    if not bench_image.is_file():
        pytest.skip("the Cortex-M33 bench image is not built")
    # No network: the board's own interface has nothing behind it.
    command = json.loads(bench_image.read_text())["command"] + ["-nic", "none"]
    run = subprocess.run(command + ["-semihosting-config",
                                    f"enable=on,arg=bench,arg=={bench},arg=+frames"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    assert run.returncode == 0, run.stdout
    frames = {}
    for line in run.stdout.splitlines():
        if line.startswith("frame\t"):
            _, screen, display, pixels = line.split("\t")
            mode, size = SIZES[display]
            data = bytes.fromhex(pixels)
            if mode == "RGB":
                data = bytes(b for i in range(0, len(data), 3) for b in data[i:i + 3][::-1])
            frames[screen, display] = PIL.Image.frombytes(mode, size, data)
    return frames


def assert_shows(device_picture: PIL.Image.Image, drawn: PIL.Image.Image, display: str) -> None:
    if display == "back":
        # The OLED shows 16 greys.
        assert device_picture.tobytes() == drawn.point(lambda v: (v >> 4) * 17).tobytes()
        return
    # The matrix dims what was drawn by its brightness, the same for each colour, and keeps black.
    shown = {}
    for pixel, seen in zip(drawn.getdata(), device_picture.getdata()):
        assert shown.setdefault(pixel, seen) == seen, f"{pixel} shows as {seen} and {shown[pixel]}"
    assert shown.get((0, 0, 0), (0, 0, 0)) == (0, 0, 0)
    assert sorted(shown) == sorted(shown, key=shown.get)


def test_the_settings_menu_of_the_bench_is_the_devices(paused):
    frames = bench_frames("SettingsMenu")
    paused.skip_greeting()
    paused.set_board(switch="settings")
    paused.expect_log("Starting Settings menu")
    paused.advance(1500)
    paused.press("ok")
    paused.advance(2000)
    for display in SIZES:
        assert_shows(getattr(paused, display)(), frames["settings menu", display], display)
    paused.turn(6)
    # Once the list has moved, and before the front moves again, some 2 s on.
    paused.advance(1000)
    for display in SIZES:
        assert_shows(getattr(paused, display)(), frames["settings menu, six rows on", display],
                     display)


def test_the_focus_timers_back_of_the_bench_is_the_devices(paused):
    drawn = bench_frames("FocusMirror", "focus-mirror")["focus timer counting", "back"]
    paused.skip_greeting()
    paused.press("start")
    paused.expect_log("State change: Idle -> Work", 4000)
    paused.advance(1500)  # 19:59 left, on the front and below its mirror
    shown = paused.back()
    # All but the particles: the card, its texts, the status bar and the rest of the mirror.
    for picture in (shown, drawn):
        picture.paste(0, MIRRORED_INDICATOR)
    assert_shows(shown, drawn, "back")
