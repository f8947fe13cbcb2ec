"""The settings menu and its apps, driven by the panel's buttons and judged from the outside."""

import io
import json
import statistics
import subprocess
from pathlib import Path

import pytest
from harness.device import wait_for
from harness.shell import Shell
from harness.updates import ASSETS, shows

ERROR = ASSETS / "shared/images/error_back_11x11.image.txt"

#: The rows of a device without the debug flag, top to bottom, by the names that the loader logs.
ROWS = [
    "Ble settings",
    "Wifi settings",
    "Matter settings",
    "Account settings",
    "Sound settings",
    "Brightness settings",
    "Time settings",
    "Firmware Settings",
    "System Settings",
    "About",
]


def libraries_in_the_image() -> int:
    """The firmware's rows of the dependency table; a row may name more than one."""
    text = (Path(__file__).parents[2] / "docs/dependencies.md").read_text()
    table = text.split("## In the firmware")[1].split("\n\n")[1].splitlines()[2:]
    return sum(len(row.split("|")[1].split(",")) for row in table)


LIBRARIES = libraries_in_the_image()


def operate(device, *moves: str | int, pause_ms: int = 200) -> None:
    """A name is a button, and a number turns the encoder."""
    for move in moves:
        device.turn(move) if isinstance(move, int) else device.press(move)
        device.advance(pause_ms)


def open_menu(device) -> None:
    """From a new device to the list of the settings menu."""
    device.skip_greeting()
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    device.advance(1500)
    operate(device, "ok")


def icon(device) -> bytes:
    """The icon of the row that the matrix shows."""
    return device.front().crop((0, 0, 12, 16)).tobytes()


def left_of_the_status_bar(device) -> bytes:
    """The OLED without the status bar, whose charge figure moves."""
    return device.back().crop((0, 0, 148, 80)).tobytes()


def reopen_menu(device) -> None:
    """The same on a device past its greeting, whatever the switch's position."""
    device.set_board(switch="vesk")
    device.expect_log("Starting Vesk")
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    device.advance(1500)
    operate(device, "ok")


def open_row(device, row: str) -> None:
    operate(device, ROWS.index(row), "ok")
    device.expect_log(f"Starting {row}")
    device.advance(500)


def back_to_menu(device) -> None:
    operate(device, "back")
    device.expect_log("Starting Settings menu")
    device.advance(500)


def decoded_qr(image) -> list[str]:
    """What zbarimg reads in the picture, enlarged as a camera would see it."""
    enlarged = image.convert("L").resize((image.width * 4, image.height * 4))
    data = io.BytesIO()
    enlarged.save(data, "PNG")
    command = ["zbarimg", "-q", "--raw", "-"]
    result = subprocess.run(command, input=data.getvalue(), capture_output=True)
    return result.stdout.decode().splitlines()


def test_each_row_opens_its_app_and_back_selects_that_row_again(paused):
    open_menu(paused)
    for index, row in enumerate(ROWS):
        open_row(paused, row)
        if row == "Account settings":  # Without Wi-Fi, the account app hands over.
            paused.expect_log("Starting Wifi settings")
            row = "Wifi settings"
        back_to_menu(paused)
        operate(paused, "ok")  # The row that was left is the one selected.
        paused.expect_log(f"Starting {row}")
        paused.advance(500)
        back_to_menu(paused)
        operate(paused, -ROWS.index(row))


@pytest.mark.parametrize("dev_mode", [False, True])
def test_the_last_row_left_is_shown_selected_as_if_turned_to(paused, dev_mode):
    open_menu(paused)
    if dev_mode:
        open_row(paused, "System Settings")
        operate(paused, 1, "ok", "ok", 1, "ok")  # Debug, Dev mode: Off to On
        reopen_menu(paused)
    last = len(ROWS) if dev_mode else len(ROWS) - 1
    operate(paused, last)
    paused.advance(3000)
    # The rows, without the scrollbar that shows while the list moves.
    turned_to = paused.back().crop((0, 0, 144, 80)).tobytes()
    operate(paused, "ok")
    paused.expect_log("Starting Debug app list" if dev_mode else "Starting About")
    paused.advance(500)
    back_to_menu(paused)
    paused.advance(3000)
    assert paused.back().crop((0, 0, 144, 80)).tobytes() == turned_to


def test_back_in_the_list_shows_the_title_card_which_keeps_the_menu(paused):
    open_menu(paused)
    listed = paused.back().tobytes()
    operate(paused, "back")
    assert paused.back().tobytes() != listed
    operate(paused, "back", "back")
    assert "Starting" not in paused.console[-2000:].split("Starting Settings menu")[-1]
    operate(paused, "ok")
    assert paused.back().tobytes() == listed


def gear(device) -> int:
    """How much of the title card's icon is lit."""
    return sum(1 for level in device.front().convert("L").crop((0, 0, 16, 16)).getdata() if level)


def test_the_title_card_rolls_its_gear_in_once_a_run_and_only_turns_it_after(paused):
    paused.skip_greeting()
    paused.set_board(switch="settings")
    paused.expect_log("Starting Settings menu")
    sizes = []
    for _ in range(20):
        paused.advance(50)
        sizes.append(gear(paused))
    full = sizes[-1]
    assert 0 < min(size for size in sizes if size) < full / 2, sizes

    for _ in range(2):
        operate(paused, "ok", "back", pause_ms=100)
        assert gear(paused) > 0.8 * full
        paused.advance(900)
        assert gear(paused) == full


def test_a_settings_app_takes_no_text_from_the_loader(device, shell):
    device.skip_greeting()
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    shell.run("loader open about x")
    device.expect_log("Starting About")
    device.expect_log('About takes no arguments, ignoring "x"')
    device.advance(500)
    operate(device, "ok", "back", "back")
    device.expect_log("Starting Settings menu")
    assert not device.board["halted"]

def test_sound_follows_the_volume_and_steps_by_five(device):
    assert device.usb.post("/api/audio/volume?volume=42").status == 200
    open_menu(device)
    open_row(device, "Sound settings")
    samples = device.board["audio_samples"]
    operate(device, -1)
    device.advance(500)
    assert device.usb.get("/api/audio/volume").json() == {"volume": 40}
    assert device.board["audio_samples"] > samples, "the step is heard"

    before = device.back().tobytes()
    assert device.usb.post("/api/audio/volume?volume=80&silent=1").status == 200
    device.advance(500)
    assert device.back().tobytes() != before, "the slider follows"
    operate(device, -1)
    device.advance(300)
    assert device.usb.get("/api/audio/volume").json() == {"volume": 75}


def test_sound_shows_a_stored_volume_rounded_up_to_its_step(device):
    menus, sliders = [], []
    open_menu(device)
    operate(device, ROWS.index("Sound settings"))
    for volume in (45, 42):
        assert device.usb.post(f"/api/audio/volume?volume={volume}&silent=1").status == 200
        operate(device, "ok")
        device.expect_log("Starting Sound settings")
        device.advance(500)
        sliders.append(device.back().tobytes())
        back_to_menu(device)
        menus.append(device.back().tobytes())
    assert sliders[0] == sliders[1] and menus[0] == menus[1]


def quick_turns(device, steps: int, direction: int) -> None:
    """One quick turn: the panel gives its steps 10 ms apart."""
    device.turn(direction * steps)


@pytest.mark.parametrize("steps", [2, 3, 6])
def test_sound_keeps_every_step_of_a_quick_turn_right_after_opening(device, steps):
    assert device.usb.post("/api/audio/volume?volume=100&silent=1").status == 200
    open_menu(device)
    open_row(device, "Sound settings")
    quick_turns(device, steps, -1)
    device.advance(1000)
    assert device.usb.get("/api/audio/volume").json() == {"volume": 100 - 5 * steps}


@pytest.mark.parametrize("steps", [2, 3, 6])
def test_brightness_keeps_every_step_of_a_quick_turn_right_after_opening(device, shell, steps):
    shell.run("display brightness 30")
    open_menu(device)
    open_row(device, "Brightness settings")
    operate(device, 1, "ok")  # Level, to edit
    quick_turns(device, steps, 1)
    operate(device, "ok")
    device.advance(1000)
    assert device.usb.get("/api/display/brightness").json() == {"value": str(30 + 5 * steps)}


@pytest.mark.parametrize("row, steps", [
    (None, 3),  # the menu's own list, just out of its title card
    ("System Settings", 2),
    ("Time settings", 2),
    ("Firmware Settings", 2),
    ("Brightness settings", 1),
])
def test_a_quick_turn_right_after_a_list_opens_lands_where_single_steps_do(paused, row, steps):
    shown = []
    for quick in (True, False):
        if quick:
            paused.skip_greeting()
            paused.set_board(switch="settings")
            paused.expect_log("Starting Settings menu")
            paused.advance(1500)
            paused.press("ok")  # out of the title card, and on at once
        else:
            reopen_menu(paused)
        if row:
            operate(paused, ROWS.index(row), "ok")
            paused.expect_log(f"Starting {row}")
        if quick:
            quick_turns(paused, steps, 1)
        else:
            paused.advance(500)
            operate(paused, *[1] * steps)
        paused.advance(3000)
        shown.append((paused.front().tobytes(), left_of_the_status_bar(paused)))
    assert shown[0] == shown[1]


def test_brightness_level_steps_and_the_lights_show_white_while_open(device, shell):
    open_menu(device)
    open_row(device, "Brightness settings")
    red, green, blue = device.board["status_lights"]
    assert red == green == blue > 0

    operate(device, "ok", -1, "ok")  # Auto to Manual, which brings back the level 50
    operate(device, 1, "ok", 1, 1, "ok")
    assert device.usb.get("/api/display/brightness").json() == {"value": "60"}

    shell.run("display brightness 30")
    operate(device, "ok", 1, "ok")
    assert device.usb.get("/api/display/brightness").json() == {"value": "35"}

    back_to_menu(device)
    assert device.board["status_lights"] == [0, 0, 0]


def test_time_zone_and_format_are_the_time_services_and_survive_a_power_cut(device):
    open_menu(device)
    open_row(device, "Time settings")
    zone = device.usb.get("/api/time/timezone").json()
    operate(device, "ok", 1, "ok")  # The zone east of the present one
    chosen = device.usb.get("/api/time/timezone").json()
    assert chosen != zone
    operate(device, 1, "ok", "ok", 1, "ok")  # 24h to 12h
    device.advance(1000)

    device.cut_power()
    device.expect_log("Startup complete")
    assert device.usb.get("/api/time/timezone").json() == chosen
    with device.stopped() as image:
        saved = json.loads(image.read("/ext/apps_data/time/settings.json"))["values"]
    assert saved["time_format"] == "12h"


def test_time_shows_a_zone_set_elsewhere_and_a_format_change_keeps_it(device):
    open_menu(device)
    open_row(device, "Time settings")
    operate(device, 1)  # to "Time format", which must stay selected
    shown = left_of_the_status_bar(device)
    assert device.usb.post("/api/time/timezone?timezone=Tokyo").status == 200
    device.advance(500)
    assert left_of_the_status_bar(device) != shown, "the zone's letters follow"

    operate(device, "ok", "ok", 1, "ok")  # Time format: 24h to 12h
    device.advance(500)
    assert device.usb.get("/api/time/timezone").json()["name"] == "Tokyo"
    with device.stopped() as image:
        saved = json.loads(image.read("/ext/apps_data/time/settings.json"))["values"]
    assert saved["time_format"] == "12h"


def test_wifi_shows_how_to_join_then_the_network_and_forgets_it(device):
    open_menu(device)
    open_row(device, "Wifi settings")
    assert decoded_qr(device.back()) == ["https://example.com/setup/wifi"]

    request = {"ssid": "Workshop", "password": "workshop-wifi", "security": "WPA2",
               "ip_config": {"ip_method": "dhcp"}}
    waiting = device.back().tobytes()
    assert device.usb.post("/api/wifi/connect", json=request).status == 200
    device.advance(500)
    assert device.back().tobytes() != waiting

    operate(device, "ok", 1, "ok", "ok")  # Menu, Forget network, Forget
    device.expect_log("Starting Settings menu")
    assert device.usb.get("/api/wifi/status").json() == {"state": "disconnected"}
    device.reset()
    device.expect_log("Startup complete")
    device.advance(3000)
    assert device.usb.get("/api/wifi/status").json() == {"state": "disconnected"}


@pytest.mark.parametrize("switch", [None, "vesk"])
def test_wifi_forgetting_on_a_silent_radio_gives_up_and_any_way_out_works(online, switch):
    open_menu(online)
    open_row(online, "Wifi settings")
    online.control("POST", "/radio/fault", json={"channel": "wifi", "silent": True})
    operate(online, "ok", 1, "ok", "ok")  # Menu, Forget network, Forget
    if switch:
        online.set_board(switch=switch)
    online.advance(4000)
    assert "Starting" not in online.console.split("Starting Wifi settings")[-1]

    # The radio's answer is overdue after 5 s, and the device is off the network all the same.
    online.expect_log("No answer to request type: 3", 2000)
    online.expect_log("Starting Vesk" if switch else "Starting Settings menu", 3000)
    online.control("POST", "/radio/fault", json={"channel": "wifi"})
    assert online.usb.get("/api/wifi/status").json() == {"state": "disconnected"}


def test_bluetooth_pairs_a_phone_and_forgets_it(paused):
    open_menu(paused)
    idle = icon(paused)
    open_row(paused, "Ble settings")
    assert paused.board["ble"] == "advertising"
    # Blue pulses: look through two seconds, whatever the phase that the screen's start left.
    lights = set()
    for _ in range(20):
        lights.add(tuple(paused.board["status_lights"]))
        paused.advance(100)
    assert all(r == g == 0 for r, g, _ in lights) and max(b for _, _, b in lights) > 200

    paused.control("POST", "/phone/connect")
    paused.advance(1000)
    assert "Starting Settings menu" not in paused.console.split("Starting Ble settings")[-1]
    paused.advance(2500)
    paused.expect_log("Starting Settings menu")
    assert paused.board["ble"] == "connected" and paused.board["ble_bond"]
    paused.advance(500)
    assert icon(paused) != idle, "the checkmark"

    open_row(paused, "Ble settings")
    operate(paused, "ok", "ok")  # Forget device, Forget
    paused.expect_log("Starting Settings menu")
    assert paused.board["ble_bond"] == ""
    paused.advance(500)
    assert icon(paused) == idle


def test_bluetooth_pairing_shows_the_device_name_as_it_changes(device):
    open_menu(device)
    open_row(device, "Ble settings")
    shown = device.back().tobytes()
    assert device.usb.post("/api/name", json={"name": "Front desk"}).status == 200
    device.advance(500)
    assert device.back().tobytes() != shown
    assert device.usb.post("/api/name", json={"name": "Zelpora"}).status == 200
    device.advance(500)
    assert device.back().tobytes() == shown


def pair_a_phone_and_reopen(device) -> None:
    """To the Bluetooth app of a device with a paired phone, which offers to forget it."""
    open_menu(device)
    open_row(device, "Ble settings")
    device.control("POST", "/phone/connect")
    device.advance(3500)
    device.expect_log("Starting Settings menu")
    device.advance(500)
    open_row(device, "Ble settings")


@pytest.mark.parametrize("fault, wait_ms", [
    ({"bytes": [[0, 0]]}, 1000),  # the radio's answers come back as refusals
    ({"silent": True}, 5500),  # the radio answers nothing, and the call gives up after 5 s
])
def test_bluetooth_keeps_offering_to_forget_a_phone_that_the_radio_did_not_forget(
        paused, fault, wait_ms):
    pair_a_phone_and_reopen(paused)
    forget = paused.back().tobytes()

    paused.control("POST", "/radio/fault", json={"channel": "ble", **fault})
    operate(paused, "ok", "ok")  # Forget device, Forget
    paused.advance(wait_ms)
    paused.expect_log("Forget failed")
    paused.control("POST", "/radio/fault", json={"channel": "ble"})
    assert "Starting Settings menu" not in paused.console.split("Starting Ble settings")[-1]
    assert paused.back().tobytes() == forget
    assert paused.board["ble"] == "connected" and paused.board["ble_bond"]

    # Still awake: Back leaves for the menu.
    operate(paused, "back", "back")
    paused.expect_log("Starting Settings menu")


def test_bluetooth_forgetting_on_a_silent_radio_lets_a_switch_move_through(paused):
    pair_a_phone_and_reopen(paused)
    paused.control("POST", "/radio/fault", json={"channel": "ble", "silent": True})
    operate(paused, "ok", "ok")  # Forget device, Forget
    paused.set_board(switch="vesk")
    paused.expect_log("Starting Vesk", 7000)
    assert "Starting Settings menu" not in paused.console.split("Starting Ble settings")[-1]


def test_bluetooth_gives_up_waiting_after_five_minutes(paused):
    open_menu(paused)
    open_row(paused, "Ble settings")
    paused.advance(300_500)
    paused.expect_log("Starting Settings menu")
    assert paused.board["ble"] == "off"
    assert paused.board["status_lights"] == [0, 0, 0]


def test_smart_home_sends_the_owner_to_wifi_then_pairs(device):
    open_menu(device)
    open_row(device, "Matter settings")
    operate(device, "ok")
    device.expect_log("Starting Wifi settings")

    request = {"ssid": "Workshop", "password": "workshop-wifi", "security": "WPA2",
               "ip_config": {"ip_method": "dhcp"}}
    assert device.usb.post("/api/wifi/connect", json=request).status == 200
    back_to_menu(device)
    operate(device, ROWS.index("Matter settings") - ROWS.index("Wifi settings"), "ok")
    device.expect_log("Starting Matter settings")
    device.advance(500)
    operate(device, "ok")
    device.advance(500)
    (code,) = decoded_qr(device.back())
    assert code.startswith("MT:") and device.board["matter_window_open"]

    device.control("POST", "/matter/commission", json={"code": code})
    device.advance_until(lambda: device.board["matter_fabrics"] == 1)
    device.advance(1000)
    assert device.board["status_lights"] == [0, 0, 0]
    operate(device, "back")
    operate(device, 1, "ok")  # "Forget all pairings" is there now
    device.advance_until(lambda: device.board["matter_fabrics"] == 0, limit_ms=10_000)


def test_smart_home_leaves_the_list_alone_on_a_switch_move(online):
    open_menu(online)
    open_row(online, "Matter settings")
    online.set_board(switch="vesk")
    online.expect_log("Application stopped")
    online.advance(1000)
    assert not online.board["matter_window_open"], "no pairing was asked for"


def test_smart_home_without_an_answer_waits_visibly_then_asks_for_support(online):
    open_menu(online)
    open_row(online, "Matter settings")
    online.control("POST", "/radio/fault", json={"channel": "matter", "silent": True})
    operate(online, "ok")  # Pair device
    for _ in range(3):  # The spinners, until the service gives up on the radio.
        assert online.front().getextrema()[0][1] > 0
        assert online.back().crop((0, 18, 148, 80)).getextrema()[1] > 0
        online.advance(1000)
    online.advance_until(lambda: shows(online, ERROR), limit_ms=10_000)
    operate(online, "back", "back")
    online.expect_log("Starting Settings menu", 3000)


def test_account_without_an_answer_from_the_cloud_says_it_cannot_connect(online):
    open_menu(online)
    open_row(online, "Account settings")  # "Connecting...", to a cloud that never answers
    online.advance(25_000)
    assert not shows(online, ERROR)
    online.advance_until(lambda: shows(online, ERROR), limit_ms=10_000)
    operate(online, "back")
    online.expect_log("Starting Settings menu", 3000)


def test_about_gives_each_library_in_the_image_a_readable_home_page(paused):
    open_menu(paused)
    open_row(paused, "About")
    operate(paused, 3, "ok")  # Open-Source Libs
    pages = []
    for _ in range(LIBRARIES):
        operate(paused, "ok")
        pages += decoded_qr(paused.back())
        operate(paused, "back", 1)
    assert len(set(pages)) == LIBRARIES and all(page.startswith("http") for page in pages), pages
    operate(paused, "ok")
    assert decoded_qr(paused.back()) == pages[-1:], "the list ends with the last"


def heap_after_stop(device) -> str:
    """What the loader saw free when the last app had stopped."""
    return device.console.rsplit("Application stopped. Free heap: ", 1)[1].split()[0]


@pytest.mark.parametrize("row", [row for row in ROWS if row != "Account settings"])
def test_opening_and_leaving_an_app_again_and_again_leaves_the_heap_as_it_was(paused, row):
    open_menu(paused)
    # The matrix shows one row, and the image cache keeps the icon of each row that it has drawn.
    # A turn of many steps draws the rows that a frame happens to fall on, so which of them are
    # cached would change from run to run with the timing: each is shown once here first.
    operate(paused, *[1] * (len(ROWS) - 1), 1 - len(ROWS))
    operate(paused, ROWS.index(row))
    freed = []
    for cycle in range(20):
        operate(paused, "ok")
        paused.expect_log(f"Starting {row}")
        paused.set_board(usb=False, lux=100 + 50 * cycle)
        operate(paused, 1, -1, pause_ms=100)
        paused.set_board(usb=True)
        paused.advance(2000)  # The services settle.
        if cycle % 2:
            # The desktop ends the app for the switch, and the menu comes back from its card.
            paused.set_board(switch="vesk")
            paused.expect_log("Starting Vesk")
            freed.append(heap_after_stop(paused))
            paused.set_board(switch="settings")
            paused.expect_log("Starting Settings menu")
            paused.advance(1500)
            operate(paused, "ok", *[ROWS.index(row)][:ROWS.index(row)])
        else:
            back_to_menu(paused)
            freed.append(heap_after_stop(paused))
    assert not paused.board["halted"]
    # The first runs may set up what lasts, such as a font, a record or a sound's buffer, the last
    # of it as late as the sixth, and the radio's and the USB host's traffic comes and goes, holding
    # some bytes for a run or two. So the most free of the last runs is held against the median of
    # five early ones, which one or two runs before the last setting up cannot move. A leak of even
    # 8 bytes a run would add up over ten runs.
    figures = [int(free) for free in freed]
    assert max(figures[15:]) > statistics.median(figures[5:10]) - 64, (row, freed)


def test_system_shuts_down_only_without_usb_and_restarts(paused):
    open_menu(paused)
    open_row(paused, "System Settings")
    operate(paused, "ok", "ok")  # Power, Shut down: USB is plugged in
    unplug = paused.back().tobytes()
    paused.set_board(usb=False)
    paused.advance(1000)
    assert paused.back().tobytes() != unplug, "the confirmation"
    operate(paused, "back", 1, "ok", -1, "ok")  # Restart device, Restart
    paused.advance(4000)
    paused.expect_log("Startup complete")
    assert paused.board["resets"] == 1

    paused.set_board(switch="settings")
    paused.expect_log("Starting Settings menu")
    paused.advance(1500)
    operate(paused, "ok")
    open_row(paused, "System Settings")
    operate(paused, "ok", "ok", -1, "ok")  # Power, Shut down, Yes
    paused.advance(1000)
    assert paused.board["powered"] is False


@pytest.mark.parametrize("usb", [True, False])
def test_system_info_keeps_each_value_on_its_names_line(paused, usb):
    open_menu(paused)
    open_row(paused, "System Settings")
    paused.set_board(usb=usb)
    operate(paused, "ok", 2, "ok")  # Power, Info
    paused.advance(3000)
    for _ in range(8):  # Down the page: every line begins with its grey name, none with a value.
        front = paused.front().convert("RGB")
        starts = [front.getpixel((x, y)) for x in range(6) for y in range(front.height)]
        assert all(max(pixel) < 0xB0 for pixel in starts)
        operate(paused, 3)


def test_system_info_follows_the_battery_twice_a_second(paused):
    open_menu(paused)
    open_row(paused, "System Settings")
    operate(paused, "ok", 2, "ok")  # Power, Info
    paused.advance(1000)
    for battery_mv in (3600, 4000, 3800):
        shown = paused.back().tobytes()
        paused.set_board(battery_mv=battery_mv)
        # The power service reads the battery once a second, and the page follows within 500 ms.
        paused.advance_until(lambda: paused.back().tobytes() != shown, 1500, 100)
    operate(paused, "back")
    shown = paused.back().tobytes()
    paused.set_board(battery_mv=3700)
    paused.advance(1000)
    assert paused.back().tobytes() == shown, "the power menu again"


def test_system_factory_reset_waits_for_the_charge_and_leaves_a_fresh_device(device):
    assert device.usb.post("/api/ble/enable").status == 200
    device.control("POST", "/phone/connect")
    codes = device.usb.post("/api/smart_home/pairing").json()
    device.control("POST", "/matter/commission", json={"code": codes["qr_code"]})
    wait_for(lambda: device.board["matter_fabrics"] == 1 and device.board["ble_bond"], "peers")

    # The charge follows only the current once known, so the boot takes the new voltage's.
    device.set_board(battery_mv=3700)
    device.reset()
    device.expect_log("Startup complete")
    wait_for(lambda: 0 < device.usb.get("/api/status/power").json()["battery_charge"] < 40,
             "a low charge")
    device.set_board(usb=False)
    open_menu(device)
    open_row(device, "System Settings")
    operate(device, 2, "ok")  # Factory reset
    device.advance(1000)
    confirmation = left_of_the_status_bar(device)
    operate(device, -1, "ok")  # Reset
    device.advance(500)
    assert shows(device, ERROR)
    unplugged = device.back().tobytes()
    device.set_board(usb=True)
    device.advance(500)
    assert shows(device, ERROR) and device.back().tobytes() != unplugged, "the charging texts"
    assert device.board["matter_fabrics"] == 1 and device.board["ble_bond"]

    # Charging from a full battery's voltage: the charge climbs, and at 40 % the confirmation
    # returns.
    device.set_board(battery_mv=4100)

    def reached_40() -> bool:
        held = shows(device, ERROR)
        # The charge only climbs: one read after the picture was as high when it was taken.
        at = device.usb.get("/api/status/power").json()["battery_charge"]
        assert held or at >= 40, f"left the low-battery screen at {at} %"
        return at >= 40

    wait_for(reached_40, "the charge to climb")
    wait_for(lambda: left_of_the_status_bar(device) == confirmation, "the same confirmation")
    resets = device.board["resets"]
    operate(device, -1, "ok")  # Reset
    device.advance_until(lambda: device.board["resets"] > resets, limit_ms=20_000)
    device.expect_log("Startup complete")
    assert device.board["ble_bond"] == "" and device.board["matter_fabrics"] == 0


def test_dev_mode_adds_the_shells_board_commands_also_after_a_power_cut(device, shell):
    missing = "could not find command `gpio`"
    assert missing in shell.run("gpio")
    open_menu(device)
    open_row(device, "System Settings")
    operate(device, 1, "ok", "ok", 1, "ok")  # Debug, Dev mode: Off to On
    wait_for(lambda: "Pins: " in shell.run("gpio"), "the gpio command")

    device.cut_power()
    device.expect_log("Startup complete")
    with Shell(device) as again:
        assert "Pins: en_back_disp, en_front_disp, en_audio" in again.run("gpio")


def test_dev_mode_shows_the_flag_switched_from_the_shell_and_stores_the_owners_choice(device, shell):
    open_menu(device)
    open_row(device, "System Settings")
    operate(device, 1, "ok")  # Debug: Dev mode, Off

    def page():
        device.advance(1000)
        return device.front().tobytes(), left_of_the_status_bar(device)

    off = page()
    assert shell.run("sysctl debug 1") == "Debug enabled."
    on = page()
    assert on[0] != off[0] and on[1] != off[1]
    operate(device, "ok", -1, "ok")  # On to Off, on the device
    assert page() == off
    assert "could not find command `gpio`" in shell.run("gpio")


def test_dev_mode_adds_the_debug_apps_also_after_a_power_cut(paused):
    open_menu(paused)
    open_row(paused, "System Settings")
    operate(paused, 1, "ok", "ok", 1, "ok")  # Debug, Dev mode: Off to On
    paused.cut_power()
    paused.expect_log("Startup complete")
    paused.set_board(switch="vesk")
    paused.advance(500)
    paused.set_board(switch="settings")
    paused.expect_log("Starting Settings menu")
    paused.advance(1500)
    operate(paused, "ok", len(ROWS), "ok")
    paused.expect_log("Starting Debug app list")

    # The diagnostic apps, in their table's order.
    for index, name in enumerate(["AnimTest", "Input Test", "Gui Test", "LightSensorTest",
                                  "FrontDisplayTest", "BackDisplayTest", "Dummy"]):
        paused.advance(500)
        operate(paused, *[index][:index], "ok")
        paused.expect_log(f"Starting {name}")
        if name == "Input Test":  # It counts switch moves, and ends only on a long Back.
            paused.press("back", ms=1500)
            paused.expect_log("Application stopped")
        paused.set_board(switch="vesk")
        paused.expect_log("Starting Vesk")
        paused.set_board(switch="settings")
        paused.expect_log("Starting Settings menu")
        paused.advance(1500)
        operate(paused, "ok", len(ROWS), "ok")
        paused.expect_log("Starting Debug app list")
