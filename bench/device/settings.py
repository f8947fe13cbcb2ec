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


# Where the firmware's code marks its work (`cpu_mark_work`).
LISTING = "settings menu: listing"  # applications/main/settings_menu/settings_menu.cpp
KEYS = "gui: keys"  # applications/services/gui/gui.cpp
SENT = ("front display: frame sent", "back display: frame sent")  # the displays' services
ROW_MOVES = 6


def marks(device) -> dict:
    return device.board["work_marks"]


def passes_since(device, mark: str, before: dict) -> list[int]:
    """The cycles charged at each pass of `mark` since the marks were `before`."""
    passed = marks(device)[mark]
    new = passed["count"] - before.get(mark, {"count": 0})["count"]
    assert new <= len(passed["work_cycles"]), f"{mark} passed too often to tell"
    return passed["work_cycles"][len(passed["work_cycles"]) - new:]


def first_frames(device, start: int, before: dict, changed, limit_ms: int = 2000) -> int:
    """Advances a millisecond at a time until each display's service has sent a frame since
    `start`, in charged cycles, and `changed()` holds; gives the cycles charged up to the first
    such frame of each display, the later of the two."""
    for _ in range(limit_ms):
        firsts = [next((cycles for cycles in passes_since(device, mark, before) if cycles > start),
                       None) for mark in SENT]
        if None not in firsts and changed():
            return max(firsts)
        device.advance(1)
    raise AssertionError("the displays never showed the menu")


def cycles_to_menu(device) -> int:
    """The cycles that the firmware's code is charged for the menu's first frame on each display,
    built, rendered and sent, which is the work of the chip's two benches: from the start of the
    lists, once the settings apps have described their rows, until each display's service has sent
    its first frame after it. The menu has been open once, as the chip's benches read no card: the
    pictures of its icons are then in the graphics' cache."""
    open_menu(device)
    device.press("back")
    device.advance(3000)
    card, before = shown(device), marks(device)
    device.press("ok")
    [start] = passes_since(device, LISTING, before)
    changed = lambda: all(a != b for a, b in zip(shown(device), card))
    return first_frames(device, start, before, changed) - start


def cycles_to_move(device) -> int:
    """The cycles charged for the dearest of `ROW_MOVES` encoder steps down the open menu, each from
    the GUI's taking the key until each display's service has sent its first frame after it, as
    the chip's benches count a key and its frame."""
    # The rows that the moves bring into view have been shown once, as for the first frame.
    device.turn(ROW_MOVES)
    device.advance(1000)
    device.turn(-ROW_MOVES)
    device.advance(1000)
    dearest = 0
    for _ in range(ROW_MOVES):
        still, before = shown(device), marks(device)
        device.turn(1)
        start = passes_since(device, KEYS, before)[0]
        changed = lambda: all(a != b for a, b in zip(shown(device), still))
        dearest = max(dearest, first_frames(device, start, before, changed) - start)
        device.advance(500)
    return dearest


def measure(start_device):
    device = start_device("--paused")
    # Set beside the chip's cycles for the two displays' benches by bench/run.py.
    yield Figure(CHARGED + "settings menu, both: first frame", cycles_to_menu(device),
                 "cycles on the simulated device")
    device.advance(1500)
    yield Figure(CHARGED + "settings menu, both: a row move", cycles_to_move(device),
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
