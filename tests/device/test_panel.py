"""The controls and the displays from outside: by request, and through the page in a browser."""

import pytest
from harness.browser import Browser
from harness.device import wait_for
from harness.shell import Shell
from PIL import Image, ImageChops


@pytest.fixture
def next_keys(device):
    """`next_keys(last)` reads what "input dump" prints up to an event such as "Ok Release"."""
    with Shell(device) as shell:
        wait_for(lambda: device.board["radio_link"] == "up", "the link")
        device.advance(500)
        shell.start("input dump")
        shell.read_until(b"to stop\r\n")

        def read(last: str) -> list[str]:
            events = []
            while last not in events:
                _, key, _, kind = shell.text_until(b"\r\n").split()
                events.append(f"{key.removeprefix('InputKey')} {kind.removeprefix('InputType')}")
            return events

        yield read


def short(key: str) -> list[str]:
    return [f"{key} Press", f"{key} Short", f"{key} Release"]


def test_requests_move_the_controls(device, next_keys):
    device.press("ok", 100)
    assert next_keys("Ok Release") == short("Ok")
    device.press("start", 700)
    held = ["Press", "Long", "Repeat", "Repeat", "Release"]
    assert next_keys("Start Release") == [f"Start {kind}" for kind in held]

    device.turn(2)
    device.turn(-1)
    assert next_keys("Down Release") == 2 * short("Up") + short("Down")
    device.set_board(switch="apps")
    assert next_keys("Apps Release") == short("Apps")

    for path in ("/press", "/press?button=left", "/press?button=ok&ms=-1", "/turn"):
        assert device.panel.post(path).status == 400
    assert device.panel.post("/board", json={"switch": "up"}).status == 400


def test_page_shows_the_displays_and_works_the_controls(device, next_keys, tmp_path):
    with Browser(tmp_path / "browser") as browser:
        browser.open_panel(device)

        # How long the browser takes from press to release is up to the host.
        browser.click(".start")
        assert next_keys("Start Release")[0] == "Start Press"
        browser.key("Escape", ["Down"])
        assert next_keys("Back Repeat") == ["Back Press", "Back Long", "Back Repeat"]
        browser.key("Escape", ["Up"])
        next_keys("Back Release")
        browser.key("ArrowLeft")
        assert next_keys("Down Release") == short("Down")
        browser.mouse("Wheel", ".encoder", deltaX=0, deltaY=-100)
        assert next_keys("Up Release") == short("Up")
        browser.click(".modes label:nth-child(5)")
        assert next_keys("Settings Release") == short("Settings")

        browser.click("#usb")
        wait_for(lambda: not device.board["usb"], "USB to be unplugged")
        device.set_board(usb=True)
        browser.wait_for("$('usb').checked")

        browser.click("[data-request='/reset']")
        browser.wait_for("$('uptime').textContent.endsWith('1 reset')")
        device.advance(3000)
        device.set_board(paused=True)
        front = ImageChops.lighter(device.front(), Image.new("RGB", (72, 16), "#131316")).tobytes()
        wait_for(lambda: browser.canvas("leds.canvas").tobytes() == front, "the matrix's picture")
        back = device.back().convert("RGB").tobytes()
        wait_for(lambda: browser.canvas("$('back')").tobytes() == back, "the OLED's picture")

        # One LED, whatever the firmware happens to show: a dot at its place, and a glow around it.
        picture = Image.new("RGB", (72, 16))
        picture.putpixel((70, 1), (0, 255, 0))
        browser.replace_pictures("front", picture)

        def green_at(column: float, row: float) -> int:
            place = (int((column + 2.5) * 16), int((row + 2.5) * 16))
            return browser.canvas("$('front')").getpixel(place)[1]

        wait_for(lambda: green_at(70, 1) == 255 and green_at(60, 1) < 32, "the dot")
        assert 0 < green_at(70.5, 1.5) < 100
