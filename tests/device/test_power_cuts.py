"""Power cuts while the firmware rewrites the files that a user would miss."""

import json
import random
import socket
from dataclasses import dataclass
from typing import Callable

import pytest
from harness.device import wait_for
from harness.http import stored_file
from harness.shell import Shell
from test_apps import APPS, STORE, install, open_apps_menu, pack

CUSTOM = "/api/vesk/profiles/custom"
STATE = "/ext/apps_data/vesk_timer/state.json"
LATER_THAN_ANY_CLOCK_MS = 4_102_444_800_000  # 2100: the device dates such a profile as of now


@dataclass
class Saved:
    """One such file: the request that rewrites it for the n-th time, and what the device reads."""

    name: str
    request: Callable  # (device, n) -> (method, path, JSON body or None)
    value: Callable  # (device) -> what the device holds now
    of: Callable  # (n) -> what it holds after the n-th save; None where that cannot be known
    default: object  # what it would hold if the file were lost

    def accepts(self, value, n: int) -> bool:
        """Whether `value` is what a boot may find after a cut during the n-th save."""
        if self.of(n) is None:
            return value != self.default
        return value in (self.of(n - 1), self.of(n))


def profile_request(device, n):
    profile = device.usb.get(CUSTOM).json()
    profile |= {"title": f"T{n % 100}", "profile_timestamp_ms": LATER_THAN_ANY_CLOCK_MS + n}
    return "PUT", CUSTOM, profile


def token_request(device, n):
    """Between one token and two, so that a lost file (none) shows."""
    if n == 1 or n % 2 == 0:
        return "POST", "/api/access/tokens", {"name": f"t{n}"}
    newest = device.usb.get("/api/access/tokens").json()["tokens"][-1]["short_id"]
    return "DELETE", f"/api/access/tokens/{newest}", None


def access_request(device, n):
    return "POST", "/api/access?" + ("mode=key&key=4821" if n % 2 else "mode=enabled"), None


def app_settings_request(device, n):
    document = device.usb.get("/api/apps/settings", params={"app_id": "sample"}).json()
    document["values"]["greeting"] = f"G{n % 100}"
    return "PUT", "/api/apps/settings?app_id=sample", document


JS_PROMPT = b"JS>: "


def js_lines(n) -> str:
    """What the shell is sent to store the n-th value in the shell's scripts' localStorage."""
    return f"js\rlocalStorage.setItem('saves', 'S{n}')\rexit\r"


def stored_by_scripts(device) -> str:
    """What a script finds in its localStorage, as the prompt prints it."""
    with Shell(device) as shell:
        shell.start("js")
        shell.read_until(JS_PROMPT)
        shell.start("localStorage.getItem('saves')")
        value = shell.read_until(b"\r\n" + JS_PROMPT).decode()
        shell.send("exit\r")
        shell.text_until()
        return value


def state_timestamp(device):
    stored = wait_for(lambda: stored_file(device.usb, STATE), "the timer's state to be read")
    return json.loads(stored)["values"]["snapshot"]["snapshot_timestamp_ms"]


SAVED = [
    Saved("name", lambda device, n: ("POST", "/api/name", {"name": f"Desk {n}"}),
          lambda device: device.usb.get("/api/name").json()["name"], lambda n: f"Desk {n}",
          "Zelpora"),
    Saved("profile", profile_request, lambda device: device.usb.get(CUSTOM).json()["title"],
          lambda n: f"T{n % 100}", "ZEN"),
    # Start pauses and resumes the run, and each change is a snapshot with the clock's time.
    Saved("state", lambda device, n: ("POST", "/api/input?key=start", None), state_timestamp,
          lambda n: None, 0),
    Saved("tokens", token_request,
          lambda device: len(device.usb.get("/api/access/tokens").json()["tokens"]),
          lambda n: 2 - n % 2, 0),
    Saved("access", access_request, lambda device: device.usb.get("/api/access").json()["mode"],
          lambda n: "key" if n % 2 else "enabled", "disabled"),
    Saved("app settings", app_settings_request,
          lambda device: device.usb.get("/api/apps/settings", params={"app_id": "sample"})
          .json()["values"]["greeting"], lambda n: f"G{n % 100}", "Hi"),
    Saved("localStorage", lambda device, n: ("SHELL", js_lines(n), None), stored_by_scripts,
          lambda n: f"S{n}", "null"),
]


def send_unanswered(device, method: str, path: str, body) -> socket.socket:
    """A request that the power cut may well leave without an answer. "SHELL" types its lines
    into the shell."""
    if method == "SHELL":
        connection = socket.create_connection(("127.0.0.1", device.ports["usb_shell"]))
        connection.sendall(path.encode())
        return connection
    data = b"" if body is None else json.dumps(body).encode()
    head = f"{method} {path} HTTP/1.1\r\nHost: zelpora\r\nContent-Length: {len(data)}\r\n\r\n"
    connection = socket.create_connection(("127.0.0.1", device.ports["usb_http"]))
    connection.sendall(head.encode() + data)
    return connection


def save(device, saved: Saved, n: int) -> None:
    method, path, body = saved.request(device, n)
    if method == "SHELL":
        with Shell(device) as shell:
            *lines, _ = path.split("\r")
            for line in lines:
                shell.start(line)
                if line == "exit":
                    shell.text_until()
                else:
                    shell.read_until(JS_PROMPT)
    else:
        response = device.usb.request(method, path, json=body)
        assert response.status == 200, response.text
    settle(device)


def settle(device) -> None:
    """Until the card has written all that it was given and the processor is back at its steady
    load: a boot computes for a while between its writes."""
    load = None
    for _ in range(100):
        before = device.board
        device.advance(300)
        after = device.board
        awake = after["awake_ms"] - before["awake_ms"]
        if after["card_blocks_written"] != before["card_blocks_written"]:
            load = None
        elif load is not None and abs(awake - load) <= 10:
            return
        else:
            load = awake
    raise AssertionError("the card or the processor never came to rest")


def cut_at_block(device, block: int, request) -> bool:
    """Sends the request with the power cut after `block` more blocks; whether it fell."""
    resets = device.board["resets"]
    device.set_board(card_blocks_before_power_cut=block)
    with send_unanswered(device, *request):
        settle(device)  # and after a cut, the boot
    if device.board["resets"] > resets:
        return True
    device.set_board(card_blocks_before_power_cut=0)
    return False


def restart(device) -> None:
    device.cut_power()
    settle(device)


def prepare(device) -> None:
    """A run of the timer, and a first save of each file, so that every save replaces one."""
    device.skip_greeting()
    install(device, pack(APPS / "sample"))
    device.usb.post("/api/input", params={"key": "start"})  # the overview
    for saved in SAVED:
        save(device, saved, 1)


def expect_clean_volumes(device) -> None:
    device.stop()
    for volume, said in device.image.check_volumes().items():
        assert ": clean." in said, f"{volume}: {said}"


@pytest.mark.parametrize("saved", SAVED, ids=lambda saved: saved.name)
def test_a_cut_at_each_block_of_a_save_leaves_the_old_or_the_new_value(device, saved):
    prepare(device)
    save(device, saved, 2)  # beside the file, a first copy
    before = device.board["card_blocks_written"]
    save(device, saved, 3)
    blocks = device.board["card_blocks_written"] - before
    assert blocks >= 4

    n, cuts = 3, 0
    for block in range(1, blocks + 1):
        cuts += cut_at_block(device, block, saved.request(device, n + 1))
        value = saved.value(device)
        assert saved.accepts(value, n + 1), f"{value!r} after a cut at block {block} of {blocks}"
        n += value == saved.of(n + 1) or saved.of(n + 1) is None
    assert cuts >= blocks - 1, "the save wrote fewer blocks than the first one"
    expect_clean_volumes(device)


def test_random_cuts_during_saves_never_bring_back_a_default(device):
    prepare(device)
    chance = random.Random(20)
    counts = {saved.name: 1 for saved in SAVED}
    for cut in range(200):
        saved = chance.choice(SAVED)
        n = counts[saved.name] + 1
        request = saved.request(device, n)
        # Half of them at a random block of what is written from the request on, the others at a
        # random moment of device time, which may also be before or after the save.
        if cut % 2 == 0:
            if not cut_at_block(device, chance.randrange(1, 12), request):
                restart(device)
        else:
            with send_unanswered(device, *request):
                device.advance(chance.randrange(0, 5))
                restart(device)
        for each in SAVED:
            value = each.value(device)
            written = counts[each.name] + (each is saved)
            assert each.accepts(value, written), f"{each.name}: {value!r} after cut {cut}"
            if each.of(written) is None or value == each.of(written):
                counts[each.name] = written
    expect_clean_volumes(device)


def test_a_cut_at_each_block_of_an_apps_start_keeps_the_count_in_its_store(device):
    """The sample app counts its starts in its localStorage, a save at each boot. A cut during
    that boot's writes leaves the count of the boot before or its own, never none."""
    device.skip_greeting()
    install(device, pack(APPS / "sample"))
    open_apps_menu(device)
    device.press("ok")
    device.advance(500)
    device.press("ok")
    device.expect_log("Starting JsAppLauncher")
    device.advance(500)
    device.press("ok")
    device.expect_log("[sample] start 1")

    def starts() -> int:
        with Shell(device) as shell:
            return int(json.loads(shell.read_file(STORE))["data"]["starts"])

    settle(device)
    before = device.board["card_blocks_written"]
    restart(device)
    blocks = device.board["card_blocks_written"] - before
    last = starts()
    for block in range(1, blocks + 1):
        device.set_board(card_blocks_before_power_cut=block)
        restart(device)  # the cut, and the boot after it
        device.set_board(card_blocks_before_power_cut=0)
        # The boot that was cut saved once or not at all, and the one after it saved once.
        now = starts()
        assert now in (last + 1, last + 2), f"{now} after {last}, a cut at block {block}"
        last = now
    expect_clean_volumes(device)
