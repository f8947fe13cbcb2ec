"""Updates, the co-processor's flashing, the factory reset and fetch, typed into the shell."""

import random
import re
import sys
import time
from pathlib import Path

import pytest
from harness.device import wait_for
from harness.shell import PROMPT, Shell
from harness.terminal import Telnet
from harness.updates import BUNDLE, UpdateServer

sys.path.insert(0, str(Path(__file__).parents[2] / "tools"))
import update_bundle  # noqa: E402

ASSETS = Path(__file__).parents[2] / "build" / "assets" / "ext"
NEW_VERSION = "91a.7.1.3.4.0.2"


def bundle(marker: str) -> bytes:
    """A bundle of the stand-in stage and one resource, which the stage unpacks into "/ext"."""
    resources = update_bundle.tar_bytes({"marker.txt": marker.encode()})
    return update_bundle.bundle({"updater_stage": update_bundle.stage_image(),
                                 "updater_resources": resources}, name=marker)


def wait_allowed(device) -> None:
    """Until the battery's charge is known, which allows updates on a fresh device."""
    wait_for(lambda: device.usb.get("/api/update/status").json()["install"]["is_allowed"],
             "the battery's charge")


def stage_runs(device) -> int:
    return device.board["update_stage"]["runs"]


def applied_files(device) -> list[str]:
    return device.board["update_stage"]["last"]["applied"]["resources"]["files"]


def wait_for_stage(device, runs: int) -> None:
    wait_for(lambda: stage_runs(device) == runs, "the update stage")
    device.expect_log("Startup complete")


@pytest.fixture
def server(tmp_path):
    made = UpdateServer(tmp_path / "server")
    yield made
    made.stop()


def telnet_run(device, line: str, until: bytes = PROMPT) -> str:
    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type(line + "\r")
        return telnet.wait_for(until)


def test_update_installs_a_manifest_a_tar_and_a_url_through_the_stage(online, server):
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
        image.write("/ext/bundle.tar", bundle("from tar"))
    online.advance_until(lambda: "Connection success" in online.console)
    wait_allowed(online)

    usage = telnet_run(online, "update")
    assert "Usage:\r\nupdate <917|917_ta|install|install_tar|install_web> path\r\n" in usage
    assert "Usage:" in telnet_run(online, "update install")
    assert "Usage:" in telnet_run(online, "update 917_probe")

    said = telnet_run(online, "update install_tar /ext/bundle.tar", b"rebooting...\r\n")
    assert "Installing update bundle from: /ext/bundle.tar\r\n" in said
    assert "Update preparation successful, rebooting...\r\n" in said
    wait_for_stage(online, 1)
    wait_allowed(online)
    assert applied_files(online) == ["/ext/marker.txt"]

    said = telnet_run(online, "update install /ext/update/staging/update.json", b"rebooting...")
    assert "Installing update bundle from: /ext/update/staging/update.json" in said
    wait_for_stage(online, 2)
    wait_allowed(online)

    online.advance_until(lambda: "Connection success" in online.console.rsplit("Boot mode", 1)[-1])
    url = server.serve("/web.tar", bundle("from web"))
    said = telnet_run(online, f"update install_web {url}", b"rebooting...")
    assert f"Installing update bundle from: {url}" in said
    wait_for_stage(online, 3)
    assert online.board["update_stage"]["last"]["update_name"] == "from web"
    assert server.requests == ["/web.tar"]


def test_update_and_factory_reset_are_refused_on_a_low_battery_or_beside_a_session(device):
    wait_allowed(device)
    with Telnet(device.ports["usb_shell"]) as first:
        first.wait_for(PROMPT)
        first.type("factory_reset --shipping-mode\r")
        first.wait_for(b"Are you sure? y/n\r\n")
        # The first shell's session holds the update lock while it asks.
        said = telnet_run(device, "update install /ext/none.json")
        assert "Update not allowed: Operation already in progress\r\n" in said
        first.type("N\r")
        assert "\r\nCancelled" in first.wait_for(PROMPT)
        # Ctrl+C at the question says no as well, rather than leave the terminal waiting.
        first.type("factory_reset\r")
        first.wait_for(b"Are you sure? y/n\r\n")
        first.type(b"\x03")
        assert "\r\nCancelled" in first.wait_for(PROMPT)
    assert not device.board["ship_mode"]
    assert device.board["update_stage"]["runs"] == 0

    said = telnet_run(device, "factory_reset --bogus")
    assert "Unknown argument: --bogus\r\nUsage: factory_reset [options]\r\n" in said

    device.set_board(battery_mv=3700)  # 35 %, from the first estimate after a start
    device.reset()
    device.expect_log("Startup complete")
    with Shell(device) as shell:
        wait_for(lambda: "BAT.level                     : 35%" in shell.run("power info"),
                 "the first estimate", lambda: time.sleep(0.2))
    said = telnet_run(device, "update install_tar /ext/bundle.tar")
    assert "Update not allowed: Battery level too low\r\n" in said
    said = telnet_run(device, "factory_reset")
    assert "Factory reset is not allowed: Battery level too low\r\n" in said


def radio_image(size: int) -> bytes:
    image = bytearray(random.Random(size).randbytes(size))
    image[:64] = update_bundle.rps_image(NEW_VERSION)
    return bytes(image)


RESTART = b"Restarting to bring the radio back up...\r\n"


def nwp_version(device) -> str:
    return device.usb.get("/api/status/firmware").json()["nwp_version"]


def radio_back(device, resets: int) -> None:
    """Until the device has restarted once and its co-processor's link is up again."""
    wait_for(lambda: device.board["resets"] == resets + 1, "the restart")
    device.expect_log("Startup complete")
    wait_for(lambda: device.board["radio_link"] == "up", "the link")


# The boot loader's faults, the command's last word and whether the new radio stack runs after.
FLASH_ENDINGS = {
    "installed": ({}, b"Update installed successfully.\r\n", True),
    "installed on the second try": ({"refused_rates": [921600]},
                                    b"Update installed successfully.\r\n", True),
    "refused thrice": ({"fail_install": True, "install_ms": 200},
                       b"Update installation failed.\r\n", False),
    "silent": ({"silent": True}, b"Update installation failed.\r\n", False),
}


@pytest.mark.parametrize("late", [False, True], ids=["early", "late"])
@pytest.mark.parametrize("ending", FLASH_ENDINGS)
def test_every_flash_ends_with_the_radio_back_and_its_version_read_anew(device, ending, late):
    faults, verdict, is_new = FLASH_ENDINGS[ending]
    image = radio_image(60_000)
    with device.stopped() as card:
        card.write("/ext/radio.rps", image)
    device.set_board(bootloader=faults)
    if late:  # when the link's loss would reboot the device by itself
        device.advance_until(lambda: device.board["time_ms"] > 31_000, 40_000, step_ms=500)
    old_version = nwp_version(device)
    resets = device.board["resets"]

    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type("update 917_ta /ext/radio.rps\r")
        said = telnet.wait_for(verdict + RESTART)
        assert device.board["resets"] == resets, "nothing restarts before the verdict"
    assert "/ext/radio.rps\r\nStarting update...\r\n" in said
    if "second" in ending:
        assert "Update installation failed, retrying: 1/3...\r\n" in said
        assert "retrying: 2/3" not in said
        assert device.board["bootloader"]["last_rate"] == 460800
    if is_new:
        shown = [int(n) for n in re.findall(rb"\x1b\[1A\x1b\[0K\rUploading: (\d+)%\.\.\.\r\n",
                                            said.encode())]
        assert shown and shown == sorted(shown) and shown[-1] >= 99
        assert re.search(r"\x1b\[1A\x1b\[0K\rAwaiting installation\.\.\. [|/\\-]\r\n", said)
        assert device.board["bootloader"]["last_image_size"] == len(image)

    radio_back(device, resets)
    assert nwp_version(device) == (NEW_VERSION if is_new else old_version)
    assert "System error" not in device.console
    device.advance(5_000)
    assert device.board["resets"] == resets + 1 and device.board["radio_link"] == "up"


def test_a_flash_that_cannot_begin_leaves_the_radio_alone(device):
    with device.stopped() as card:
        card.write("/ext/radio.rps", radio_image(300_000))
    device.set_board(bootloader={"refused_rates": [921600, 460800]})
    resets = device.board["resets"]
    with Telnet(device.ports["usb_shell"]) as first:
        first.wait_for(PROMPT)
        first.type("update 917_ta /ext/radio.rps\r")
        first.wait_for(b"Uploading: ")
        said = telnet_run(device, "update 917 /ext/radio.rps")
        assert "The co-processor is being flashed from another session.\r\n" in said
        assert "failed" not in said

        # Ctrl+C ends the upload, and the restart brings back the radio as it was.
        started = time.monotonic()
        first.type(b"\x03")
        said = first.wait_for(b"Update interrupted, nothing installed.\r\n" + RESTART)
        assert time.monotonic() - started < 3
        assert "retrying" not in said
    radio_back(device, resets)
    assert device.board["bootloader"]["images"] == 0
    assert nwp_version(device) != NEW_VERSION

    said = telnet_run(device, "update 917 /ext/missing.rps")
    assert "Firmware file not found: /ext/missing.rps.\r\n" in said
    assert "retrying" not in said and "Restarting" not in said
    assert device.board["resets"] == resets + 1


def commission_matter(device) -> None:
    with Shell(device) as shell:
        shell.send("matter\r")
        shell.read_until(b"matter>: ")
        shell.send("comm\r")
        code = re.search(rb"Manual pairing code : (\d{11})\r\n", shell.read_until(b"matter>: "))
        device.control("POST", "/matter/commission", json={"code": code[1].decode()})
        shell.read_until(b"status: complete")
    assert device.board["matter_fabrics"] == 1


def asset_files() -> set[str]:
    return {"/ext/" + p.relative_to(ASSETS).as_posix() for p in ASSETS.rglob("*") if p.is_file()}


def bond_a_phone_and_switch_the_radio_off(device) -> None:
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    device.advance_until(lambda: device.board["ble"] == "advertising")
    device.control("POST", "/phone/connect")
    wait_for(lambda: device.board["ble_bond"] != "", "the bond")
    device.control("POST", "/phone/disconnect")
    with device.stopped() as image:
        image.write_settings("ble", enabled=False)
    wait_for(lambda: device.board["ble"] == "off", "the radio off")


@pytest.mark.parametrize("shipping", [False, True], ids=["plain", "shipping"])
def test_factory_reset_forgets_the_phone_and_restores_every_asset(device, shipping):
    with device.stopped() as image:
        image.write("/ext/apps_data/mine.txt", "the owner's")
        image.remove("/ext/apps_assets/shared/ca/cacert.pem")
    bond_a_phone_and_switch_the_radio_off(device)  # the bond must still go
    wait_allowed(device)
    commission_matter(device)

    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type("factory_reset" + (" -s" if shipping else "") + "\r")
        telnet.wait_for(b"Are you sure? y/n\r\n")
        telnet.type("xy\r")  # the x is ignored
        said = telnet.wait_for(b"device will reboot...\r\n")
    for line in ("Performing factory reset...", "Resetting BLE pairing...", "BLE pairing reset done",
                 "Resetting Matter pairing...", "Matter pairing reset done", "Formatting EMMC...",
                 "EMMC was successfully formatted", "Resetting firmware to factory default..."):
        assert f"{line}\r\n" in said
    assert device.board["ble_bond"] == ""
    assert device.board["matter_fabrics"] == 0

    wait_for(lambda: stage_runs(device) == 1, "the update stage")
    report = device.board["update_stage"]["last"]
    assert report.get("errors") is None, report
    assert report["manifest"] == "/bkp/recovery/update.json"
    assert set(applied_files(device)) == asset_files()
    device.expect_log("Startup complete")
    if shipping:
        # The flag outlived the reset and the stage: the device ships once USB is gone.
        boot = device.console.rsplit("Boot mode", 1)[-1]
        assert "Awaiting for USB to be disconnected to enter shipping mode" in boot
        device.set_board(usb=False)
        wait_for(lambda: device.board["ship_mode"], "the shipping mode")
        return
    with device.stopped() as image:
        assert image.read("/ext/apps_assets/shared/ca/cacert.pem")
        for gone in ("/ext/apps_data/mine.txt", "/ext/apps_data/ble/settings.json"):
            with pytest.raises(FileNotFoundError):
                image.read(gone)


def test_factory_reset_says_so_when_the_phone_is_not_forgotten_and_goes_on(device):
    bond_a_phone_and_switch_the_radio_off(device)
    wait_allowed(device)
    # Every answer on the Bluetooth channel comes back as a refusal.
    device.control("POST", "/radio/fault", json={"channel": "ble", "bytes": [[0, 0]]})
    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type("factory_reset\r")
        telnet.wait_for(b"Are you sure? y/n\r\n")
        telnet.type("y\r")
        said = telnet.wait_for(b"device will reboot...\r\n")
    assert "Resetting BLE pairing...\r\nBLE pairing reset failed\r\n" in said
    assert "Matter pairing reset done\r\n" in said and "EMMC was successfully formatted\r\n" in said
    assert device.board["ble_bond"] != ""
    wait_for(lambda: stage_runs(device) == 1, "the update stage")


def fetch(shell, line: str) -> str:
    return shell.run("fetch " + line)


def test_fetch_prints_writes_and_checks_what_it_is_told(online, server, tmp_path):
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
    online.advance_until(lambda: "Connection success" in online.console)
    server.serve("/text", b"plain\nline\x00\x7f\xff")
    server.serve("/small", bytes(1000))
    server.serve("/large", bytes(100_000))
    server.serve("/empty", b"")
    stranger = UpdateServer(tmp_path / "stranger")  # whose CA the device does not know
    stranger.serve("/text", b"from a stranger")

    with Shell(online) as shell:
        assert fetch(shell, server.url("/text")) == "plain\n\rline\\x00\\x7f\\xff"
        head = fetch(shell, "-v " + server.url("/text"))
        assert head.startswith("HTTP/1.0 200 OK\n") and "Content-Length: 13\n" in head

        said = fetch(shell, f"-o /ext/small.bin {server.url('/small')}")
        assert "Downloaded: 100% [====================]" in said and "1000 B/1000 B" in said
        assert shell.read_file("/ext/small.bin") == bytes(1000)
        said = fetch(shell, f"-o /ext/large.bin {server.url('/large')}")
        assert "Downloaded: 100% [====================]" in said and " 97 KiB/97 KiB" in said
        assert shell.read_file("/ext/large.bin") == bytes(100_000)
        said = fetch(shell, f"-o /ext/empty.bin {server.url('/empty')}")
        assert "Downloaded: 100% [====================]" in said and "0 B/0 B" in said

        assert fetch(shell, stranger.url("/text")).startswith("Error: ")
        assert fetch(shell, "-k " + stranger.url("/text")) == "from a stranger"

        headers = " ".join(f"-H X-Number-{n}:{n}" for n in range(13))
        fetch(shell, f"{headers} -X GET {server.url('/text')}")
        sent = server.heads[-1]
        assert "X-Number-11" in sent and "X-Number-12" not in sent

        said = fetch(shell, "-a cert " + server.url("/text"))
        assert said.startswith("Error: No certificate file specified\nUsage:\n\tfetch [options] <url>\n")
        assert fetch(shell, "-a other x").startswith("Error: Invalid client auth type\n")
        assert fetch(shell, "").startswith("Error: No URL specified\nUsage:\n")

        server.serve("/stall", bytes(400_000), "stall")
        said = fetch(shell, f"-o /ext/stall.bin {server.url('/stall')}")
        assert "Error: Inactivity timeout" in said
        assert "stall.bin" not in shell.run("storage list /ext")

        # Ctrl+C stops a running fetch, long before the time-out.
        shell.start(f"fetch -o /ext/stall.bin {server.url('/stall')}")
        shell.read_until(b"Downloaded: ")
        started = time.monotonic()
        shell.send(b"\x03")
        shell.text_until()
        assert time.monotonic() - started < 3
        assert "stall.bin" not in shell.run("storage list /ext")
    stranger.stop()


@pytest.mark.parametrize("kib, said", [(3, "ok"), (8, "ok"), (16, "ok"),
                                       (17, "Error: Response head too large")])
def test_fetch_takes_heads_of_up_to_16_kib(online, server, kib, said):
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
    online.advance_until(lambda: "Connection success" in online.console)
    server.serve("/cookies", b"ok", ("head", kib))
    with Shell(online) as shell:
        assert fetch(shell, server.url("/cookies")).startswith(said)


def test_fetch_refuses_a_body_beyond_its_length_without_counting_past_it(online, server):
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
    online.advance_until(lambda: "Connection success" in online.console)
    server.serve("/long", bytes(5_400), "long")
    with Shell(online) as shell:
        said = fetch(shell, f"-o /ext/long.bin {server.url('/long')}")
        assert "Error: Incomplete response body" in said
        percents = [int(n) for n in re.findall(r"Downloaded: +(\d+)%", said)]
        assert all(percent <= 100 for percent in percents), said
        assert "long.bin" not in shell.run("storage list /ext")


def test_ctrl_c_stops_install_web_before_the_hand_over(online, server):
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
    online.advance_until(lambda: "Connection success" in online.console)
    wait_allowed(online)
    url = server.serve("/bundle.tar", bundle("never") + bytes(2_000_000), 30)
    resets = online.board["resets"]
    with Telnet(online.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type(f"update install_web {url}\r")
        wait_for(lambda: online.usb.get("/api/update/status").json()["install"]["event"]
                 == "action_progress", "the download")
        started = time.monotonic()
        telnet.type(b"\x03")
        said = telnet.wait_for(b"Update interrupted, nothing installed.\r\n")
        assert time.monotonic() - started < 3
        assert "Download failed: Download aborted\r\n" in said
        telnet.wait_for(PROMPT)
    install = online.usb.get("/api/update/status").json()["install"]
    assert (install["event"], install["status"]) == ("session_stop", "download_abort")
    with Shell(online) as shell:
        assert "bundle.tar" not in shell.run("storage list /ext/update")
    online.advance(25_000)
    assert online.board["resets"] == resets and stage_runs(online) == 0
