"""Script apps: from Start to the first drawing, the list, an install, the heap and what leaks."""

import json
import os
import re
import shutil
import threading
import tempfile
from pathlib import Path

from figure import Figure
from harness.shell import Shell
from test_apps import APPS, pack

STEP_MS = 10
APP_AREA = (0, 0, 148, 80)


def put_app(image, folder: Path) -> None:
    for path in folder.rglob("*"):
        if path.is_file():
            image.write(f"/ext/user_assets/{folder.name}/{path.relative_to(folder)}", path.read_bytes())


def put_apps(image, count: int) -> None:
    for number in range(count):
        app_id = f"app{number:02}"
        manifest = {"format_version": 1, "id": app_id, "name": f"App {number}", "version": "1.0.0",
                    "api_version": "27.0.0"}
        image.write(f"/ext/user_assets/{app_id}/appmeta/manifest.json", json.dumps(manifest))
        image.write(f"/ext/user_assets/{app_id}/scripts/main.js", "")


def heap_free(device) -> tuple[int, int]:
    with Shell(device) as shell:
        free, total = map(int, re.findall(r"heap size: (\d+)", shell.run("free"))[:2])
    return free, total


def until_equal(device, picture, wanted: bytes, limit_ms: int) -> int:
    for spent in range(0, limit_ms + STEP_MS, STEP_MS):
        if picture() == wanted:
            return spent
        device.advance(STEP_MS)
    return limit_ms


# The sample draws in its default colour, #13F562, which nothing else on the way shows.
SAMPLE_RGB = (0x13, 0xF5, 0x62)


def shows_sample_colour(picture) -> bool:
    """Whether a pixel has the sample's hue; brightness scales the channels not quite alike."""
    red, green, blue = SAMPLE_RGB
    return any(g > 40 and abs(r / g - red / green) <= 0.03 and abs(b / g - blue / green) <= 0.04
               for r, g, b in picture.convert("RGB").getdata())


def first_drawing(start_device):
    device = start_device("--paused")
    with device.stopped() as image:
        put_app(image, APPS / "sample")
    device.skip_greeting()
    device.set_board(switch="apps")
    device.advance(1500)
    device.press("ok")
    device.advance(500)
    device.press("ok")
    device.advance(1500)  # The Start/Setup dialog.
    assert not shows_sample_colour(device.front())
    device.press("ok")
    spent = 0
    while not shows_sample_colour(device.front()) and spent < 2000:
        device.advance(STEP_MS)
        spent += STEP_MS
    assert "draw: " not in device.console, "the sample could not draw"
    return Figure("Apps: Start to the sample's first drawing, device time", spent, "ms", at_most=200)


def answered(device, request):
    """Runs a request against a paused device, advancing its clock until the reply is there."""
    replies = []
    sender = threading.Thread(target=lambda: replies.append(request()))
    sender.start()
    while sender.is_alive():
        device.advance(50)
        sender.join(0.01)
    return replies[0]


def list_after_switch(start_device):
    device = start_device("--paused")
    with device.stopped() as image:
        put_apps(image, 50)
    device.skip_greeting()
    device.set_board(switch="apps")
    device.advance(1500)
    device.press("ok")
    device.advance(2000)
    listing = device.back().crop(APP_AREA).tobytes()
    device.set_board(switch="vesk")
    device.advance(2000)
    # A quit makes the apps menu forget, so that its next start opens on the list.
    answered(device, lambda: device.usb.post("/api/apps/launch", params={"app_id": "app00"}))
    device.advance(2000)
    answered(device, lambda: device.usb.post("/api/apps/quit"))
    device.advance(2000)
    device.set_board(switch="apps")
    spent = until_equal(device, lambda: device.back().crop(APP_AREA).tobytes(), listing, 2000)
    return Figure("Apps: the list of 50 after the switch, device time", spent, "ms", at_most=500)


def big_package(folder: Path) -> bytes:
    app = folder / "big"
    shutil.copytree(APPS / "sample", app)
    manifest = json.loads((app / "appmeta/manifest.json").read_text())
    (app / "appmeta/manifest.json").write_text(json.dumps({**manifest, "id": "big"}))
    (app / "data").mkdir()
    for number in range(100 - 4):
        (app / "data" / f"{number:03}.bin").write_bytes(os.urandom(1024 * 1024 // 96))
    return pack(app, gzip=False)


def install_time(start_device, folder: Path):
    device = start_device()
    device.skip_greeting()
    package = big_package(folder)
    before = device.board["time_ms"]
    key = device.usb.post("/api/apps/stage", data=package).json()["install_key"]
    assert device.usb.post("/api/apps/install", params={"install_key": key}).status == 200
    spent = (device.board["time_ms"] - before) / 1000
    return Figure("Apps: staging and installing 1 MiB in 100 files, device time", spent, "s",
                  at_most=5)


def heap_and_leaks(start_device):
    device = start_device()
    device.skip_greeting()
    key = device.usb.post("/api/apps/stage", data=pack(APPS / "sample")).json()["install_key"]
    device.usb.post("/api/apps/install", params={"install_key": key})

    def launch_and_leave():
        device.usb.post("/api/apps/launch", params={"app_id": "sample"})
        device.advance_until(lambda: device.logged("[sample] start"))
        device.press("back", ms=700)
        device.advance(300)
        device.press("back")
        device.advance_until(lambda: device.logged("Starting Vesk"))

    device.usb.post("/api/apps/launch", params={"app_id": "sample"})
    device.advance_until(lambda: device.logged("[sample] start"))
    free, total = heap_free(device)
    yield Figure("Apps: heap free while the sample runs", 100 * free / total, "%", at_least=30)
    device.press("back", ms=700)
    device.advance(300)
    device.press("back")
    device.advance_until(lambda: device.logged("Starting Vesk"))

    launch_and_leave()
    device.advance(2000)
    before, _ = heap_free(device)
    for _ in range(50):
        launch_and_leave()
    device.advance(2000)
    after, _ = heap_free(device)
    yield Figure("Apps: heap lost over 50 launches left with a long Back", before - after, "bytes",
                 at_most=0)

    package = pack(APPS / "spin")

    def install_and_remove():
        key = device.usb.post("/api/apps/stage", data=package).json()["install_key"]
        device.usb.post("/api/apps/install", params={"install_key": key})
        device.usb.delete("/api/apps", params={"app_id": "spin"})

    install_and_remove()  # What the first one keeps is no leak.
    before, _ = heap_free(device)
    for _ in range(50):
        install_and_remove()
    after, _ = heap_free(device)
    yield Figure("Apps: heap lost over 50 installs and uninstalls", before - after, "bytes",
                 at_most=0)


def measure(start_device):
    yield first_drawing(start_device)
    yield list_after_switch(start_device)
    with tempfile.TemporaryDirectory() as folder:
        yield install_time(start_device, Path(folder))
    yield from heap_and_leaks(start_device)
