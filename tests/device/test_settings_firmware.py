"""The firmware settings app against an update directory served from this machine."""

from harness.device import wait_for
from harness.updates import ASSETS, directory, make_bundle, sha256, shows
from test_settings import ROWS, left_of_the_status_bar, operate
from test_updates import (  # noqa: F401  (fixtures)
    assert_applied,
    check,
    server,
    status,
    through_the_stage,
    updating,
    wait_allowed,
)

CHECKMARK = ASSETS / "shared/images/checkmark_back_11x11.image.txt"
ERROR = ASSETS / "shared/images/error_back_11x11.image.txt"


def firmware_row(device) -> bytes:
    """The settings menu, afresh, turned to the firmware's row: what the OLED shows."""
    device.set_board(switch="vesk")
    device.advance(1000)
    device.set_board(switch="settings")
    device.expect_log("Starting Settings menu")
    device.advance(1500)
    operate(device, "ok", ROWS.index("Firmware Settings"))
    return device.back().tobytes()


def open_firmware(device) -> None:
    firmware_row(device)
    operate(device, "ok")
    device.expect_log("Starting Firmware Settings")
    device.advance(500)


def charge(device) -> int:
    return device.usb.get("/api/status/power").json()["battery_charge"]


def check_ended(device) -> str | None:
    """The check's result once its session is over."""
    check = status(device)["check"]
    return check["status"] if check["event"] == "stop" else None


def running_version(device) -> str:
    firmware = device.usb.get("/api/status/firmware").json()
    # A build without a release version goes by its commit.
    version = firmware["version"]
    if not version or version.startswith("r"):
        version = firmware["commit_hash"].removesuffix("-dirty")
    return version


def test_a_check_finds_nothing_fails_or_offers_the_update_to_install(updating, server):
    updating.skip_greeting()
    same = running_version(updating)
    server.serve("/directory.json", directory([(same, server.url("/b.tar"), "a" * 64)]))
    open_firmware(updating)
    operate(updating, "ok")  # Check for update
    wait_for(lambda: shows(updating, CHECKMARK), "Up to date")

    del server.files["/directory.json"]
    wait_for(lambda: not shows(updating, CHECKMARK), "the list again")
    operate(updating, "ok")
    checked_at = updating.board["time_ms"]
    wait_for(lambda: shows(updating, ERROR), "Unable to check")
    assert updating.board["time_ms"] - checked_at >= 9_500, "failures are retried for 10 s"

    # A server that answers its head and then falls silent fails the check in the same time.
    server.serve("/directory.json", directory([(same, server.url("/b.tar"), "a" * 64)]), "stall")
    wait_for(lambda: not shows(updating, ERROR), "the list again")
    operate(updating, "ok")
    checked_at = updating.board["time_ms"]
    wait_for(lambda: shows(updating, ERROR), "Unable to check")
    assert updating.board["time_ms"] - checked_at < 11_000

    bundle = make_bundle()
    url = server.serve("/bundle.tar", bundle)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    wait_for(lambda: not shows(updating, ERROR), "the list again")
    operate(updating, "ok")
    # Install starts a session of its own, so the check's must be over first.
    wait_for(lambda: check_ended(updating) == "available", "the update")
    updating.advance(500)
    runs = updating.board["update_stage"]["runs"]
    operate(updating, "ok")  # Install, which is preselected
    # So small a bundle may be installed, and the device gone to the stage, between two looks at
    # its status: the stage's run is what shows it.
    assert through_the_stage(updating, runs)["update_name"] == "2.0.0"


def test_auto_update_is_the_updaters_setting(device):
    device.skip_greeting()
    open_firmware(device)
    before = device.usb.get("/api/status/system").json()["auto_update_enabled"]
    operate(device, 2, "ok", "ok", -1 if before else 1, "ok")  # Settings, Auto-update, toggled
    wait_for(lambda: device.usb.get("/api/status/system").json()["auto_update_enabled"]
             != before, "the setting")


def test_the_settings_page_follows_the_api_and_stores_only_what_the_owner_changed(device):
    device.skip_greeting()
    open_firmware(device)
    operate(device, 2, "ok")  # Settings
    autoupdate = device.usb.get("/api/update/autoupdate").json()["is_enabled"]
    shown = left_of_the_status_bar(device)

    window = {"interval_start": "23:00", "interval_end": "01:00"}
    assert device.usb.post("/api/update/autoupdate",
                           json={"is_enabled": not autoupdate, **window}).status == 200
    device.advance(500)
    assert left_of_the_status_bar(device) != shown, "the switch follows"

    operate(device, "ok", 1 if autoupdate else -1, "ok")  # back as it was, on the device
    device.advance(500)
    assert left_of_the_status_bar(device) == shown
    assert device.usb.get("/api/update/autoupdate").json() == {"is_enabled": autoupdate, **window}


def test_a_low_battery_holds_the_install_until_40_percent_then_it_reboots_into_the_update(
        updating, server):
    # The charge follows only the current once known, so the boot takes the new voltage's.
    updating.skip_greeting()
    updating.set_board(battery_mv=3600)
    updating.reset()
    updating.advance_until(lambda: "Connection success" in updating.console.rsplit("Boot mode")[-1])
    wait_for(lambda: 0 < charge(updating) < 40, "a low charge")
    without_news = firmware_row(updating)
    bundle = make_bundle()
    url = server.serve("/bundle.tar", bundle)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    assert check(updating)["status"] == "available"
    assert firmware_row(updating) != without_news, '"New" beside the row'

    open_firmware(updating)  # The install dialog first
    updating.advance(1000)
    dialog = left_of_the_status_bar(updating)
    updating.set_board(usb=False)
    operate(updating, "ok")  # Install
    wait_for(lambda: shows(updating, ERROR), "the low-battery screen")
    unplugged = updating.back().tobytes()
    updating.set_board(usb=True)
    updating.advance(500)
    charging = updating.back().tobytes()
    assert shows(updating, ERROR) and charging != unplugged
    assert status(updating)["install"]["action"] == "none"

    # Charging from a full battery's voltage: the charge climbs, and at 40 % the dialog returns.
    updating.set_board(battery_mv=4100)

    def reached_40() -> bool:
        held = shows(updating, ERROR)
        # The charge only climbs: one read after the picture was as high when it was taken.
        at = charge(updating)
        assert held or at >= 40, f"left the low-battery screen at {at} %"
        return at >= 40

    wait_for(reached_40, "the charge to climb")
    wait_for(lambda: left_of_the_status_bar(updating) == dialog, "the dialog again")

    resets, runs = updating.board["resets"], updating.board["update_stage"]["runs"]
    operate(updating, "ok")  # Install
    applied = through_the_stage(updating, runs)
    assert updating.board["resets"] > resets
    assert applied["update_name"] == "2.0.0"
    assert_applied(updating, applied, bundle)
