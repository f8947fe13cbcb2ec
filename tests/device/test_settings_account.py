"""The account settings app against a real broker that plays the cloud."""

import json
from datetime import datetime

import pytest

from harness.cloud import ACCOUNT, STATE
from harness.device import wait_for
from harness.updates import ASSETS, shows
from test_settings import ROWS, icon, left_of_the_status_bar, open_menu, operate

ERROR = ASSETS / "shared/images/error_back_11x11.image.txt"


def device_now(device) -> int:
    """The device's own Unix time, which a pairing code's expiry is compared with."""
    return int(datetime.fromisoformat(device.usb.get("/api/time").json()["timestamp"]).timestamp())


def requests(broker) -> int:
    return len(broker.messages("link/request"))


def ask_for_a_code(device) -> None:
    """From the menu, with Account selected, to the pairing code's screen."""
    operate(device, "ok")
    device.expect_log("Starting Account settings")
    device.advance(500)
    operate(device, "ok")


def received(device) -> None:
    """Waits for a code to arrive; the device's clock would outrun the network."""
    wait_for(lambda: device.logged("Link PIN received"), "the code")
    device.advance(100)


def still_for(device, ms: int) -> bool:
    """Whether the matrix shows the same for that long."""
    shown = device.front().tobytes()
    device.advance(ms)
    return device.front().tobytes() == shown


def test_a_pairing_code_links_the_account_which_unlinking_greys_again(broker):
    device = broker.device
    broker.connect(linked=False)
    open_menu(device)
    operate(device, ROWS.index("Account settings"))
    grey = icon(device)
    ask_for_a_code(device)
    asked_at = device.board["time_ms"] - 200  # When Ok was let go
    wait_for(lambda: requests(broker) == 1, "a request for a code")
    lights = set()
    for _ in range(6):
        lights.add(tuple(device.board["status_lights"]))
        device.advance(300)
    assert all(r == g == b for r, g, b in lights) and max(max(lights)) > 200, lights
    assert not shows(device, ERROR)

    # Nobody answers.
    wait_for(lambda: shows(device, ERROR), "Cannot connect")
    assert 2900 <= device.board["time_ms"] - asked_at < 5000
    assert device.board["status_lights"] == [0, 0, 0]
    operate(device, "back")
    device.expect_log("Starting Settings menu")
    device.advance(500)

    # A code that runs out asks for the next one by itself.
    ask_for_a_code(device)
    wait_for(lambda: requests(broker) == 2, "a request")
    broker.send("link/otp", {"code": "ABCDEFGH", "expires_at": device_now(device) + 3})
    received(device)
    assert not still_for(device, 1000), "the countdown runs"
    wait_for(lambda: requests(broker) == 3, "a new code at 00:00")

    # One without an expiry stays, and only Ok asks again.
    broker.send("link/otp", {"code": "WXYZ"})
    received(device)
    assert still_for(device, 5000) and requests(broker) == 3
    assert not shows(device, ERROR)
    operate(device, "ok")
    wait_for(lambda: requests(broker) == 4, "a request after Ok")

    broker.send("link/token", ACCOUNT)
    broker.expect_online()
    device.advance(1500)
    shown = device.back().tobytes()
    broker.send("gone", {})  # Unlinked from elsewhere: "Connecting...", then the list again
    wait_for(lambda: device.back().tobytes() != shown, "the account gone")
    broker.expect_online()

    operate(device, "ok")
    wait_for(lambda: requests(broker) == 5, "a request")
    broker.send("link/token", ACCOUNT)
    broker.expect_online()
    device.advance(1500)
    operate(device, "back")
    device.expect_log("Starting Settings menu")
    device.advance(500)
    assert icon(device) != grey, "the linked icon"

    operate(device, "ok")
    device.expect_log("Starting Account settings")
    device.advance(500)
    operate(device, "ok", "ok", -1, "ok")  # The account, Unlink account, Unlink
    device.expect_log("Starting Settings menu")
    device.advance(500)
    assert icon(device) == grey
    wait_for(lambda: broker.messages("unlink"), "the unlink")
    with device.stopped() as image:
        assert json.loads(image.read(STATE))["values"]["token"] == ""


def columns(image, wanted) -> set[int]:
    return {x for x in range(image.width) for y in range(image.height)
            if wanted(image.getpixel((x, y)))}


@pytest.mark.parametrize("left_s", [7, 2 * 3600 + 4 * 60 + 59])
def test_the_pairing_code_counts_down_on_both_displays_and_stays_readable(broker, left_s):
    device = broker.device
    broker.connect(linked=False)
    open_menu(device)
    operate(device, ROWS.index("Account settings"))
    ask_for_a_code(device)
    wait_for(lambda: requests(broker) == 1, "a request for a code")
    broker.send("link/otp", {"code": "K7Q2", "expires_at": device_now(device) + left_s})
    received(device)

    # On the matrix the countdown is grey and the code white: no column holds both.
    front = device.front().convert("RGB")
    code = columns(front, lambda p: min(p) > 0xC0)
    clock = columns(front, lambda p: 0x80 <= min(p) and max(p) <= 0xB0)
    assert code and clock and max(code) < min(clock)
    assert max(clock) >= front.width - 3, "in its corner"

    # The back's top line counts down too.
    back = left_of_the_status_bar(device)
    device.advance(1000)
    assert left_of_the_status_bar(device) != back
