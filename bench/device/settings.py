"""The settings menu and its apps: how soon they answer, and how much heap they leave."""

import re

from figure import Figure
from harness.shell import Shell

STEP_MS = 2
CHARGED = "charged on the simulated device: "  # bench/kernel/figures.h

#: Rows of a device without the debug flag, by how far the menu is turned to reach them.
APPS = {"Bluetooth": 0, "Wi-Fi": 1, "Smart home": 2, "Account": 3, "Sound": 4, "Brightness": 5,
        "Time": 6, "Firmware": 7, "System": 8, "About": 9}


def open_menu(device) -> None:
    device.skip_greeting()
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    device.advance(1500)
    device.press("ok")
    device.advance(500)


def shown(device) -> tuple[bytes, bytes]:
    return device.front().tobytes(), device.back().tobytes()


def ms_until(device, done, limit_ms: int = 2000) -> int:
    """Device time, in steps of `STEP_MS`, until `done()` holds."""
    for elapsed in range(0, limit_ms, STEP_MS):
        if done():
            return elapsed
        device.advance(STEP_MS)
    return limit_ms


def heap_free(shell) -> float:
    free, total = map(int, re.findall(r"heap size: (\d+)", shell.run("free"))[:2])
    return 100 * free / total


def cycles_to_menu(device) -> int:
    """The cycles that the firmware's code is charged from the key that leaves the title card
    until both displays show the menu: the menu's first frame on each, built, rendered and sent,
    which is the work of the chip's two benches. Read to the cycle, a millisecond at a time; the
    title card has shone by then, and shines again only seconds later."""
    device.skip_greeting()
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    device.advance(3000)
    before = shown(device)
    start = device.board["work_cycles"]
    device.press("ok")
    for _ in range(2000):
        if all(a != b for a, b in zip(shown(device), before)):
            return device.board["work_cycles"] - start
        device.advance(1)
    raise AssertionError("the settings menu never came on both displays")


def measure(start_device):
    device = start_device("--paused")
    # Set beside the chip's cycles for the two first frames by bench/run.py.
    yield Figure(CHARGED + "settings menu, both: first frame", cycles_to_menu(device),
                 "cycles on the simulated device")
    device.stop()

    device = start_device()
    open_menu(device)
    with Shell(device) as shell:
        lowest = heap_free(shell)
        for turns in APPS.values():
            device.turn(turns)
            device.advance(200)
            device.press("ok")
            device.advance(1500)
            lowest = min(lowest, heap_free(shell))
            device.press("back")
            device.advance(1500)
            device.turn(-turns)
            device.advance(200)
    yield Figure("Heap free with the menu or a settings app open", lowest, "%", at_least=50)
    device.stop()

    device = start_device("--paused")
    open_menu(device)
    slowest = 0
    for turns in APPS.values():
        device.turn(turns)
        device.advance(200)
        device.press("ok")
        device.advance(1500)
        device.press("back")
        device.advance(1500)
        listed = device.back().tobytes()
        device.press("ok")
        device.advance(1500)
        device.press("back")  # Returns once the firmware has the release.
        slowest = max(slowest, ms_until(device, lambda: device.back().tobytes() == listed))
        device.advance(500)
        device.turn(-turns)
        device.advance(200)
    yield Figure("Back in a settings app to the finished menu", slowest, "ms", at_most=200)

    device.turn(APPS["Sound"])
    device.advance(200)
    device.press("ok")
    device.advance(1500)
    before = shown(device)
    device.turn(-1)
    step = ms_until(device, lambda: all(a != b for a, b in zip(shown(device), before)))
    yield Figure("Encoder step to the slider on both displays", step, "ms", at_most=40)
