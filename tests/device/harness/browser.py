"""Headless Chromium with one page, driven through its debugging pipe."""

import base64
import io
import json
import os
import select
import subprocess
from pathlib import Path

import PIL.Image
from harness.device import wait_for
from harness.http import PATIENCE_S

OPTIONS = [
    "--headless",
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--mute-audio",
    "--remote-debugging-pipe",
    # Nothing but the loopback address can be reached.
    "--disable-background-networking",
    "--no-proxy-server",
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
]


# Chromium's sandbox refuses to start as root; for anyone else it stays on.
if hasattr(os, "geteuid") and os.geteuid() == 0:
    OPTIONS.append("--no-sandbox")


class Browser:
    def __init__(self, profile: Path, width: int = 1280, height: int = 860):
        # Chromium wants the pipe as descriptors 3 and 4.
        shell = 'exec chromium "$@" 3<&0 4>&1 </dev/null >/dev/null 2>&1'
        command = ["sh", "-c", shell, "sh", *OPTIONS, f"--user-data-dir={profile}"]
        self._process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._received = b""
        self._last_id = 0
        self._page = {}
        target = self.call("Target.createTarget", url="about:blank")
        self._page = self.call("Target.attachToTarget", **target, flatten=True)
        size = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}
        self.call("Emulation.setDeviceMetricsOverride", **size)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._process.stdin.close()  # Which ends it.
        try:
            self._process.wait(PATIENCE_S)
        finally:
            self._process.kill()
            self._process.stdout.close()

    def call(self, method: str, **params) -> dict:
        self._last_id += 1
        request = {"id": self._last_id, "method": method, "params": params, **self._page}
        self._process.stdin.write(json.dumps(request).encode() + b"\0")
        self._process.stdin.flush()
        while (message := self._receive()).get("id") != self._last_id:
            pass
        assert "error" not in message, message
        return message["result"]

    def _receive(self) -> dict:
        pipe = self._process.stdout.fileno()
        while b"\0" not in self._received:
            assert select.select([pipe], [], [], PATIENCE_S)[0], "Chromium does not answer"
            chunk = os.read(pipe, 1 << 20)
            assert chunk, "Chromium has ended"
            self._received += chunk
        message, _, self._received = self._received.partition(b"\0")
        return json.loads(message)

    def evaluate(self, script: str):
        answer = self.call(
            "Runtime.evaluate", expression=script, awaitPromise=True, returnByValue=True
        )
        assert "exceptionDetails" not in answer, answer
        return answer["result"].get("value")

    def wait_for(self, script: str):
        return wait_for(lambda: self.evaluate(script), script)

    def open_panel(self, device) -> None:
        self.call("Page.navigate", url=f"http://127.0.0.1:{device.ports['panel']}/")
        self.wait_for("Boolean(document.getElementById('uptime')?.textContent)")

    def replace_pictures(self, display: str, *pictures: PIL.Image.Image) -> None:
        """From now on, the device's updates bring these in turn for "front" or "back"."""
        pixels = [base64.b64encode(picture.tobytes()).decode() for picture in pictures]
        self.evaluate(
            f"""((pixels, next, turn) => onUpdate = (update) =>
                next({{...update, {display}: pixels[turn++ % pixels.length]}})
            )({pixels}, onUpdate, 0)"""
        )

    def canvas(self, expression: str) -> PIL.Image.Image:
        data = self.evaluate(f"{expression}.toDataURL()").partition(",")[2]
        return PIL.Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def mouse(self, kind: str, selector: str, **details) -> None:
        """`kind` is "Pressed", "Released" or "Wheel", in the middle of the element."""
        element = f"document.querySelector({selector!r})"
        box = self.evaluate(f"{element}.getBoundingClientRect().toJSON()")
        place = {"x": box["x"] + box["width"] / 2, "y": box["y"] + box["height"] / 2}
        details = details or {"button": "left", "clickCount": 1}
        self.call("Input.dispatchMouseEvent", type=f"mouse{kind}", **place, **details)

    def click(self, selector: str) -> None:
        self.mouse("Pressed", selector)
        self.mouse("Released", selector)

    def key(self, key: str, kinds=("Down", "Up")) -> None:
        for kind in kinds:
            self.call("Input.dispatchKeyEvent", type=f"key{kind}", key=key)

    def screenshot(self) -> PIL.Image.Image:
        data = self.call("Page.captureScreenshot")["data"]
        return PIL.Image.open(io.BytesIO(base64.b64decode(data)))
