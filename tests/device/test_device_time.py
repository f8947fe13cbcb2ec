"""The simulated device's clock: what the firmware's work costs in device time, and that a paused
run gives the same times on every run."""
import re


def timed_lines(console: str) -> list[str]:
    """The console's lines that carry the device's time, as the firmware logged them."""
    return re.findall(r"^\d+ \[.*$", console, re.MULTILINE)


def walk_the_menus(device) -> list[str]:
    """Boots, opens the settings on both displays, steps through them and goes back: computation
    on the displays, the card and the input path, with no network client."""
    device.advance(3000)
    device.set_board(switch="settings")
    device.expect_log("Starting")
    device.advance(1500)
    for _ in range(3):
        device.turn(1)
        device.advance(300)
    device.press("ok")
    device.advance(1000)
    device.press("back", ms=800)
    device.advance(1500)
    return timed_lines(device.console)


def test_a_paused_run_logs_the_same_device_times_every_time(start_device):
    first = walk_the_menus(start_device("--paused"))
    second = walk_the_menus(start_device("--paused"))
    assert len(first) > 50
    assert first == second
