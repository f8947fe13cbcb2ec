"""A running zelpora-sim, driven through its panel port."""

import io
import json
import re
import subprocess
import time
from contextlib import ExitStack, contextmanager
from pathlib import Path

import PIL.Image
from harness.http import PATIENCE_S, HttpClient, Response
from harness.image import Image

COLOURS = re.compile(r"\x1b\[[0-9;]*m")
LONGEST_ADVANCE_MS = 10_000


def wait_for(condition, what: str, pause=lambda: time.sleep(0.005)):
    """Returns the condition's first true value. For things that happen in wall time."""
    deadline = time.monotonic() + PATIENCE_S
    while not (value := condition()):
        assert time.monotonic() < deadline, f"gave up waiting for {what}"
        pause()
    return value


class Device:
    def __init__(self, command: list, state: Path, image_tool: Path):
        self.state = state
        self.image = Image(image_tool, state / "emmc.img")
        self._command = [*command, "--state", state, "--any-ports"]
        self._console = state.with_suffix(".console")
        self._errors = state.with_suffix(".errors")
        self._process = None

    def start(self) -> None:
        """Starts the simulator on the same state folder, with an empty console."""
        ports = self.state / "ports.json"
        ports.unlink(missing_ok=True)
        with self._console.open("wb") as console, self._errors.open("wb") as errors:
            self._process = subprocess.Popen(self._command, stdout=console, stderr=errors)
        wait_for(lambda: ports.exists() or self._process.poll() is not None, "ports.json")
        assert ports.exists(), self.errors
        self.ports = json.loads(ports.read_text())
        self.panel = HttpClient(self.ports["panel"])
        self.usb = HttpClient(self.ports.get("usb_http"))  # A TAP device forwards no ports.
        self.wifi = HttpClient(self.ports.get("wifi_http"))
        self._seen = 0

    def stop(self) -> None:
        """Ends the simulator with its state saved; fails if it had failed."""
        if self._process is None:
            return
        process, self._process = self._process, None
        process.terminate()
        try:
            assert process.wait(PATIENCE_S) == 0, self.errors
        finally:
            process.kill()

    @contextmanager
    def stopped(self):
        """Gives the `image` to change, and boots the device again when the `with` block ends."""
        self.stop()
        yield self.image
        self.start()
        self.expect_log("Startup complete")

    def join_wifi(self, **ip_config) -> None:
        """Restarts with "Workshop" saved, and returns once that is joined.

        The device is then 10.0.2.15, and 10.0.2.2 is this machine's 127.0.0.1. `ip_config` goes
        into the settings file.
        """
        credentials = {"ssid": "Workshop", "passphrase": "workshop-wifi", "security": "wpa2"}
        with self.stopped() as image:
            image.write_settings("wifi", credentials=credentials, ip_config=ip_config)
        self.advance_until(lambda: "Connection success" in self.console)

    @property
    def pid(self) -> int:
        return self._process.pid

    @property
    def errors(self) -> str:
        return self._errors.read_text(errors="replace")

    @property
    def raw_console(self) -> bytes:
        return self._console.read_bytes()

    @property
    def console(self) -> str:
        """The serial console so far, without colours."""
        return COLOURS.sub("", self.raw_console.decode(errors="replace"))

    def control(self, method: str, path: str, **options) -> Response:
        """A request on the panel port that must succeed."""
        response = self.panel.request(method, path, **options)
        assert response.status == 200, response.text
        return response

    @property
    def board(self) -> dict:
        return self.control("GET", "/board").json()

    def set_board(self, **members) -> None:
        self.control("POST", "/board", json=members)

    def advance(self, ms: int) -> None:
        # In pieces, so that the client's patience is for a hang and not for a long, busy stretch.
        for done in range(0, max(ms, 1), LONGEST_ADVANCE_MS):
            self.control("POST", "/advance", params={"ms": min(ms - done, LONGEST_ADVANCE_MS)})

    def press(self, button: str, ms: int = 50) -> None:
        """Holds "ok", "back" or "start", and returns once the firmware has the release."""
        self.control("POST", "/press", params={"button": button, "ms": ms})

    def skip_greeting(self) -> None:
        """Takes a new device from its first start to the app of the switch's position."""
        self.advance_until(lambda: "Starting Power On" in self.console)
        self.advance(2000)
        self.press("ok")
        self.expect_log("Application stopped")
        self.advance(1000)

    def go_dark(self) -> None:
        """Switches a new device off. Without an animation to draw, its time passes far faster."""
        self.set_board(switch="off")
        self.skip_greeting()

    def turn(self, steps: int) -> None:
        """Positive steps are the key Up."""
        self.control("POST", "/turn", params={"steps": steps})

    def front(self) -> PIL.Image.Image:
        """What the matrix shows, in RGB. At full brightness, colours are those that were drawn."""
        return PIL.Image.open(io.BytesIO(self.control("GET", "/front.png").body))

    def back(self) -> PIL.Image.Image:
        """What the OLED shows, in 16 greys from 0 to 255."""
        return PIL.Image.open(io.BytesIO(self.control("GET", "/back.png").body))

    def cut_power(self) -> None:
        self.control("POST", "/cut-power")

    def reset(self) -> None:
        self.control("POST", "/reset")

    def advance_until(self, condition, limit_ms: int = 30_000, step_ms: int = 50,
                      fails: bool = True):
        """Runs the clock at full speed until the condition has a true value, and returns that.
        Without one in time, the call fails, or with `fails` false returns the last value."""
        for _ in range(limit_ms // step_ms):
            if value := condition():
                return value
            self.advance(step_ms)
        value = condition()
        assert value or not fails, f"not within {limit_ms} ms of device time"
        return value

    def logged(self, text: str) -> bool:
        """Whether the console shows `text` behind what the last such call found."""
        at = self.console.find(text, self._seen)
        if at >= 0:
            self._seen = at + len(text)
        return at >= 0

    def expect_log(self, text: str, limit_ms: int = 30_000) -> None:
        """Advances until `logged(text)`."""
        self.advance_until(lambda: self.logged(text), limit_ms)


class DeviceFactory:
    """Starts factory-fresh devices in a folder, and stops them all when its `with` block ends."""

    def __init__(self, simulator: Path, folder: Path):
        self._simulator = simulator
        self._folder = folder
        self.devices: list[Device] = []

    def __call__(self, *options: str, booted: bool = True, prefix=()) -> Device:
        """`options` are the simulator's; `prefix` is a command that executes it."""
        state = self._folder / f"device-{len(self.devices)}"
        image_tool = self._simulator.parent / "bin" / "zelpora-image"
        device = Device([*prefix, self._simulator, *options], state, image_tool)
        self.devices.append(device)
        device.start()
        if booted:
            device.expect_log("Startup complete")
        return device

    def __enter__(self):
        return self

    def __exit__(self, *_):
        with ExitStack() as stack:
            for device in self.devices:
                stack.callback(device.stop)
