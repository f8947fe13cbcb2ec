"""Update checks, installs from a directory and bundle uploads, over HTTPS and the local API."""

import asyncio
import io
import json
import subprocess
import tarfile
import threading
import time

import pytest
import websockets
from harness.device import wait_for
from harness.http import stored_file
from harness.raw_http import RawConnection, head
from harness.state_stream import StreamClient, publisher_ready
from harness.updates import (
    BUNDLE, DOWNLOAD_ICON, ERROR_ICON, GREETING, RADIO_STACK, UpdateServer, directory, make_bundle, sha256,
    shows, update_bundle)

SETTINGS = "/ext/apps_data/updater/settings.json"
POINTER = "/ext/.sys_update.txt"
SESSION = "/ext/.update_session.json"


def write_updater_settings(image, **values) -> None:
    image.write(SETTINGS, json.dumps({"version": 2, "values": values}))


@pytest.fixture
def server(tmp_path):
    made = UpdateServer(tmp_path / "server")
    yield made
    made.stop()


@pytest.fixture
def updating(online, server):
    """`online`, trusting `server`'s CA and reading its directory."""
    with online.stopped() as image:
        image.write(BUNDLE, server.ca)
        write_updater_settings(image, check_url=server.url("/directory.json"))
    online.advance_until(lambda: "Connection success" in online.console)
    wait_allowed(online)
    return online


def status(device) -> dict:
    return device.usb.get("/api/update/status").json()


def wait_allowed(device) -> None:
    """Until the battery's charge is known, which allows updates on a fresh device."""
    wait_for(lambda: status(device)["install"]["is_allowed"], "the battery's charge")


def check(device) -> dict:
    assert device.usb.post("/api/update/check").status == 200
    wait_for(lambda: status(device)["check"]["event"] == "stop", "the check")
    return status(device)["check"]


def read(device, path: str) -> bytes | None:
    return stored_file(device.usb, path)


def is_lit(picture) -> bool:
    return picture.convert("L").getextrema()[1] > 0




class StreamWatcher:
    """A WebSocket client of the state stream, on a thread of its own, that keeps the updater's
    updates it receives until the device goes away: `steps` as (event, action, status) names,
    `checks` as (result, version, event) and `windows` as (enabled, start, end)."""

    def __init__(self, device):
        self.device = device
        self.steps: list[tuple[str, str, str]] = []
        self.checks: list[tuple] = []
        self.windows: list[tuple] = []
        self.streaming = threading.Event()
        self._stop = False
        self._thread = threading.Thread(target=lambda: asyncio.run(self._watch()), daemon=True)
        self._thread.start()
        assert self.streaming.wait(30), "the state stream"

    async def _watch(self):
        await publisher_ready(self.device.usb)
        async with StreamClient(self.device.usb) as client:
            await client.command(enable=True)
            self.streaming.set()
            while True:
                try:
                    state = await client.next(0.5)
                except websockets.ConnectionClosed:
                    return
                if state is None and self._stop:
                    return  # all that came has been read
                for update in state.updates if state else []:
                    self._keep(update)

    def _keep(self, update) -> None:
        kind = update.WhichOneof("state")
        if kind == "update_state":
            self.steps.append(names(update.update_state, "event", "action", "status"))
        elif kind == "update_check":
            check = update.update_check
            result = (check.available.version if check.HasField("available") else
                      names(check.unavailable, "reason")[0])
            self.checks.append((result, *names(check, "event")))
        elif kind == "auto_update_state":
            window = update.auto_update_state
            self.windows.append((window.enabled, window.interval.start, window.interval.end))

    def stop(self) -> list[tuple[str, str, str]]:
        self._stop = True
        self._thread.join(10)
        return self.steps


def names(message, *fields: str) -> tuple[str, ...]:
    return tuple(message.DESCRIPTOR.fields_by_name[field].enum_type.values_by_number[
        getattr(message, field)].name for field in fields)


def through_the_stage(device, runs: int) -> dict:
    """Waits until the stand-in stage has run and the device has booted normally after it, and
    returns what the stage applied."""
    wait_for(lambda: device.board["update_stage"]["runs"] > runs, "the update stage",
             pause=lambda: time.sleep(0.05))
    wait_for(lambda: "Startup complete" in device.console.rsplit("Boot mode", 1)[-1], "a boot")
    return device.board["update_stage"]["last"]


def assert_applied(device, applied: dict, bundle: bytes, radio_stack: str = RADIO_STACK) -> None:
    """The stand-in applied the main image and the resources of `bundle`, and its radio stack only
    when that differs from the co-processor's own."""
    flashed = radio_stack != RADIO_STACK
    assert read(device, POINTER) == b"/ext/update/staging/update.json"
    assert json.loads(read(device, SESSION)) == {
        "do_update_u5_firmware": True,
        "do_update_917_firmware": False,
        "do_update_917_radio_stack": flashed,
        "do_update_resources": True,
    }
    assert applied["manifest"] == "/ext/update/staging/update.json"
    assert not applied.get("errors"), applied
    firmware = tarfile.open(fileobj=io.BytesIO(bundle)).extractfile("firmware.bin").read()
    assert applied["applied"]["firmware"]["sha256"] == sha256(firmware)
    assert set(applied["applied"]) == {"firmware", "resources"} | ({"radio_stack"} if flashed
                                                                    else set())
    if flashed:
        assert applied["applied"]["radio_stack"]["version"] == radio_stack
    assert read(device, GREETING[0]) == GREETING[1]


def test_an_update_found_over_https_is_installed_through_the_stage(updating, server, tmp_path):
    bundle = make_bundle(size=6_000_000)
    url = server.serve("/bundle.tar", bundle, 8)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    found = check(updating)
    assert (found["status"], found["available_version"]) == ("available", "2.0.0")
    changelog = updating.usb.get("/api/update/changelog", params={"version": "2.0.0"})
    assert changelog.json() == {"changelog": "What 2.0.0 brings"}

    watcher = StreamWatcher(updating)
    resets, runs = updating.board["resets"], updating.board["update_stage"]["runs"]
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    received, actions = [], []
    while updating.board["resets"] == resets:
        try:
            install = status(updating)["install"]
        except ConnectionError:
            continue  # the reboot came
        if not actions or actions[-1] != install["action"]:
            actions.append(install["action"])
        if install["action"] == "download" and install["event"] == "action_progress":
            if not received:
                updating.front().save(tmp_path / "download_front.png")
                updating.back().save(tmp_path / "download_back.png")
                assert is_lit(updating.front()) and is_lit(updating.back())
                updating.press("start")  # which the screens keep from the focus timer
            received.append(install["download"]["received_bytes"])
        if install["action"] in ("unpack", "prepare") and len(actions) < 5:
            updating.back().save(tmp_path / "prepare_back.png")
            updating.front().save(tmp_path / "prepare_front.png")
    assert received and sorted(received) == received, "the percentage rises"
    # Polled over a clock that follows the host, a step as short as the digest's check may pass
    # between two answers: the steps seen come in the pipeline's order, beginning with the download.
    pipeline = ["download", "sha_verification", "unpack", "prepare", "apply"]
    steps_seen = [action for action in actions if action != "none"]
    assert steps_seen[0] == "download", actions
    assert steps_seen == sorted(steps_seen, key=pipeline.index), actions
    assert "State change: Idle -> Work" not in updating.console

    # The stream sends at most 11 messages a second, each with the newest state of a kind, so
    # steps that follow each other quickly may reach the client as the later one only.
    steps = watcher.stop()
    assert ("ACTION_PROGRESS", "DOWNLOAD", "VESK") in steps
    order = ["ACTION_NONE", "DOWNLOAD", "SHA_VERIFICATION", "UNPACK", "INSTALLATION_PREPARE",
             "INSTALLATION_APPLY"]
    seen = [action for _, action, _ in steps]
    assert seen == sorted(seen, key=order.index), steps
    assert order.index(seen[-1]) > order.index("DOWNLOAD"), steps
    assert all(status in ("OK", "VESK") for _, _, status in steps), steps

    assert_applied(updating, through_the_stage(updating, runs), bundle)


FAILURES = [
    ("wrong digest", make_bundle(), None, "0" * 64, "sha_mismatch"),
    ("a stalled server", make_bundle(size=400_000), "stall", None, "download_failure"),
    ("a short body", make_bundle(), "short", None, "download_failure"),
    ("an entry above staging", make_bundle(files={"../escape.txt": b"x"}), None, None,
     "unpack_archive_unpack_failure"),
    ("version 0", make_bundle({"version": 0}), None, None, "install_manifest_invalid"),
    ("another target", make_bundle({"target": 23}), None, None, "install_manifest_invalid"),
    ("a wrong stage CRC", make_bundle({"updater_stage_crc32": 7}), None, None,
     "install_manifest_invalid"),
    ("other security flags", make_bundle({"security_flags": 1}), None, None,
     "install_security_mismatch"),
]


@pytest.mark.parametrize("name, bundle, how, digest, status_name", FAILURES,
                         ids=[case[0] for case in FAILURES])
def test_each_failure_shows_its_status_and_never_reboots(updating, server, name, bundle, how,
                                                          digest, status_name):
    url = server.serve("/bundle.tar", bundle, how)
    server.serve("/directory.json", directory([("2.0.0", url, digest or sha256(bundle))]))
    assert check(updating)["status"] == "available"
    resets = updating.board["resets"]
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    wait_for(lambda: status(updating)["install"]["event"] == "session_stop", name)
    install = status(updating)["install"]
    assert install["status"] == status_name
    wait_for(lambda: shows(updating, ERROR_ICON), "the failure screen")
    wait_for(lambda: not shows(updating, ERROR_ICON), "the failure screen to close")
    assert updating.board["resets"] == resets
    assert read(updating, "/ext/update/escape.txt") is None
    assert read(updating, "/ext/escape.txt") is None


def test_back_aborts_the_download_and_a_second_install_is_refused(updating, server):
    bundle = make_bundle(size=1_000_000)
    url = server.serve("/bundle.tar", bundle, 20)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    check(updating)
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    again = updating.usb.post("/api/update/install", params={"version": "2.0.0"})
    assert (again.status, again.json()["error_code"]) == (409, "vesk")
    wait_for(lambda: status(updating)["install"]["event"] == "action_progress", "the download")
    updating.press("back")
    wait_for(lambda: status(updating)["install"]["event"] == "session_stop", "the end")
    assert status(updating)["install"]["status"] == "download_abort"
    assert not shows(updating, ERROR_ICON)
    wait_for(lambda: not shows(updating, DOWNLOAD_ICON), "the screens to close")
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200


@pytest.mark.parametrize(
    "version, expected",
    [("same", "not_available"), ("0.0.1", "available"), ("99.0", "available")],
)
def test_only_the_running_version_is_not_an_update(updating, server, version, expected):
    if version == "same":
        firmware = updating.usb.get("/api/status/firmware").json()
        # A build without a release version goes by its commit.
        version = firmware["version"]
        if not version or version.startswith("r"):
            version = firmware["commit_hash"].removesuffix("-dirty")
    server.serve("/directory.json", directory([(version, server.url("/b.tar"), "a" * 64)]))
    assert check(updating)["status"] == expected


def test_a_directory_server_that_the_device_does_not_trust_is_never_asked(online, server):
    with online.stopped() as image:
        write_updater_settings(image, check_url=server.url("/directory.json"))
    online.advance_until(lambda: "Connection success" in online.console)
    server.serve("/directory.json", directory([("2.0.0", server.url("/b.tar"), "a" * 64)]))
    assert check(online)["status"] == "failure"
    assert server.requests == []


def test_install_and_changelog_refuse_what_was_not_found(device):
    for path, method in [("/api/update/install", "POST"), ("/api/update/changelog", "GET")]:
        assert device.usb.request(method, path).status == 400
    refused = device.usb.post("/api/update/install", params={"version": "1.0"})
    assert (refused.status, refused.json()["error_code"]) == (400, "not_available")


def test_the_window_is_checked_stored_and_kept_over_a_reboot(device):
    assert device.usb.get("/api/update/autoupdate").json() == {
        "is_enabled": True, "interval_start": "02:00", "interval_end": "05:00"}
    for bad in ["24:00", "7:60", "7", "-1:00", 7]:
        assert device.usb.post("/api/update/autoupdate", json={"interval_start": bad}).status == 400
    window = {"interval_start": "23:00", "interval_end": "1:00", "is_enabled": False}
    assert device.usb.post("/api/update/autoupdate", json=window).status == 200
    with device.stopped():
        pass
    assert device.usb.get("/api/update/autoupdate").json() == {
        "is_enabled": False, "interval_start": "23:00", "interval_end": "01:00"}


@pytest.mark.parametrize("radio_stack", [RADIO_STACK, "91b.2.4.0.1.0.9"])
def test_an_uploaded_bundle_is_accepted_before_the_reboot(device, tmp_path, radio_stack):
    made = make_bundle(radio_stack=radio_stack)
    bundle = tmp_path / "bundle.tar"
    bundle.write_bytes(made)
    wait_allowed(device)
    resets, runs = device.board["resets"], device.board["update_stage"]["runs"]
    port = device.usb.port
    reply = subprocess.run(
        ["curl", "-s", "--data-binary", f"@{bundle}", f"http://127.0.0.1:{port}/api/update"],
        capture_output=True, check=True).stdout
    assert json.loads(reply).get("message") == "Update accepted. System will reboot.", reply
    wait_for(lambda: device.board["resets"] > resets, "the reboot", pause=lambda: None)
    assert_applied(device, through_the_stage(device, runs), made, radio_stack)


def test_an_upload_is_refused_when_empty_too_large_stalled_or_second(device):
    assert device.usb.post("/api/update", data=b"").status == 400
    declared = head("POST", "/api/update", Content_Length=104_857_601)
    assert RawConnection(device.usb, declared).last_reply().status == 413
    first = RawConnection(device.usb, head("POST", "/api/update", Content_Length=1000) + b"x")
    # A byte now and then keeps the first upload from its time-out, however slow the host.
    trickled = threading.Event()

    def trickle():
        while not trickled.wait(0.5):
            first.send(b"x")

    trickler = threading.Thread(target=trickle)
    trickler.start()
    wait_for(lambda: "Initialized file saver" in device.console, "the first upload")
    try:
        second = RawConnection(device.usb, head("POST", "/api/update", Content_Length=1000) + b"y")
        refused = second.last_reply()
    finally:
        trickled.set()
        trickler.join()
    assert (refused.status, refused.json()) == (
        400, {"error": "Update not allowed: Operation already in progress"})
    assert first.last_reply().status == 408


def test_an_upload_that_fails_to_prepare_answers_why_and_ends_the_session(device):
    wait_allowed(device)
    for bundle, error in [
        (make_bundle({"version": 0}),
         "Update installation preparation failed: Failed to validate manifest"),
        (b"\x1f\x8b" + bytes(600), "Update bundle unpack failed: Failed to unpack tar file"),
    ]:
        reply = device.usb.post("/api/update", data=bundle)
        assert (reply.status, reply.json()) == (400, {"error": error})
        wait_for(lambda: status(device)["install"]["event"] == "session_stop", "the session's end")


@pytest.mark.parametrize("step", ["download", "unpack"])
def test_a_power_cut_before_the_hand_over_boots_the_old_firmware(updating, server, step):
    bundle = make_bundle(size=6_000_000)
    url = server.serve("/bundle.tar", bundle, 4)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    assert check(updating)["status"] == "available"
    resets, runs = updating.board["resets"], updating.board["update_stage"]["runs"]
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    wait_for(lambda: status(updating)["install"]["action"] == step, step)
    updating.cut_power()
    wait_for(lambda: updating.board["resets"] > resets, "the cut")
    wait_for(lambda: "Startup complete" in updating.console.rsplit("Boot mode", 1)[-1], "a boot")
    assert updating.board["update_stage"]["runs"] == runs
    assert status(updating)["install"]["event"] == "none"

    # The next install works, from the check on.
    updating.advance_until(lambda: "Connection success" in updating.console.rsplit("Boot mode")[-1])
    wait_allowed(updating)
    server.behaviour["/bundle.tar"] = None
    assert check(updating)["status"] == "available"
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    assert_applied(updating, through_the_stage(updating, runs), bundle)


def test_a_low_battery_refuses_an_install(updating, server):
    # The charge follows only the current once known, so the boot takes the new voltage's.
    updating.set_board(battery_mv=3600)
    updating.reset()
    updating.advance_until(lambda: "Connection success" in updating.console.rsplit("Boot mode")[-1])
    power = wait_for(lambda: (reply := updating.usb.get("/api/status/power").json())[
        "battery_voltage"] and reply, "the battery's charge")
    assert power["battery_charge"] < 40
    assert not status(updating)["install"]["is_allowed"]
    server.serve("/directory.json", directory([("2.0.0", server.url("/b.tar"), "a" * 64)]))
    assert check(updating)["status"] == "available"
    refused = updating.usb.post("/api/update/install", params={"version": "2.0.0"})
    assert (refused.status, refused.json()["error_code"]) == (503, "battery_low")
    assert refused.json()["error"] == "Battery level too low"
    assert status(updating)["install"]["event"] == "none"


def test_the_stream_carries_each_check_and_the_automatic_update_window(updating, server):
    watcher = StreamWatcher(updating)
    server.serve("/directory.json", directory([("2.0.0", server.url("/b.tar"), "a" * 64)]))
    assert check(updating)["status"] == "available"
    window = {"interval_start": "23:00", "interval_end": "1:00", "is_enabled": False}
    assert updating.usb.post("/api/update/autoupdate", json=window).status == 200
    wait_for(lambda: ("2.0.0", "STOP") in watcher.checks, "the check's end")
    wait_for(lambda: (False, 23 * 60, 60) in watcher.windows, "the window")
    server.files.pop("/directory.json")
    assert check(updating)["status"] == "failure"
    wait_for(lambda: ("FAILURE", "STOP") in watcher.checks, "the failed check")
    watcher.stop()


def bundle_lacking(*names: str, manifest: dict | None = None) -> bytes:
    """A bundle whose manifest names all five parts, without the files `names`."""
    parts = {
        "updater_stage": update_bundle.stage_image(),
        "updater_dfu": b"main image",
        "updater_resources": update_bundle.tar_bytes({"lacking.txt": b"x"}),
        "updater_sil_fw": update_bundle.rps_image(RADIO_STACK),
        "updater_sil_radio_fw": update_bundle.rps_image("91b.2.4.0.1.0.9"),
    }
    content = update_bundle.bundle_files(parts, name="2.0.0", manifest=manifest)
    for name in names:
        del content[name]
    return update_bundle.tar_bytes(content)


LACKING = [
    ("the main image and the resources", ["firmware.bin", "resources.tgz"]),
    ("the main image", ["firmware.bin"]),
    ("the resources", ["resources.tgz"]),
    ("the application", ["coprocessor.rps"]),
    ("the radio stack", ["radio_stack.rps"]),
]


@pytest.mark.parametrize("lacking", [names for _, names in LACKING],
                         ids=[name for name, _ in LACKING])
def test_a_bundle_without_a_part_that_its_manifest_names_is_refused(device, lacking):
    wait_allowed(device)
    resets = device.board["resets"]
    reply = device.usb.post("/api/update", data=bundle_lacking(*lacking))
    assert (reply.status, reply.json()) == (
        400, {"error": "Update installation preparation failed: Failed to validate manifest"})
    wait_for(lambda: status(device)["install"]["event"] == "session_stop", "the session's end")
    assert status(device)["install"]["status"] == "install_manifest_invalid"
    assert "Manifest names a missing file: /ext/update/staging/" + lacking[-1] in device.console
    assert device.board["resets"] == resets and device.board["update_stage"]["runs"] == 0


def test_a_stage_that_could_not_apply_its_update_leaves_a_failed_status(device):
    # An RPS image too short for a header passes the preparation, as its version cannot be told
    # from the running one, and the stage then cannot install it.
    parts = {"updater_stage": update_bundle.stage_image(), "updater_dfu": b"main image",
             "updater_sil_radio_fw": bytes(47)}
    wait_allowed(device)
    runs = device.board["update_stage"]["runs"]
    reply = device.usb.post("/api/update", data=update_bundle.bundle(parts, name="2.0.0"))
    assert reply.json()["message"] == "Update accepted. System will reboot."
    applied = through_the_stage(device, runs)
    assert applied["errors"] == ["the radio stack has no version"]
    install = status(device)["install"]
    assert (install["action"], install["status"]) == ("apply", "unknown_failure")
    assert install["detail"] == "Update not applied: the radio stack has no version"

    # The next update that the stage applies whole leaves no failure behind.
    runs += 1
    wait_allowed(device)
    device.usb.post("/api/update", data=make_bundle())
    through_the_stage(device, runs)
    assert status(device)["install"]["status"] == "ok"


@pytest.mark.parametrize("obstacle", ["/ext/update", "/ext/update/staging",
                                      "/ext/update/bundle.tar/inside"])
def test_a_stray_file_where_the_updater_keeps_its_own_is_removed(device, obstacle):
    with device.stopped() as image:
        image.write(obstacle, b"in the way")
    wait_allowed(device)
    runs = device.board["update_stage"]["runs"]
    bundle = make_bundle()
    reply = device.usb.post("/api/update", data=bundle)
    assert reply.json().get("message") == "Update accepted. System will reboot.", reply.body
    assert_applied(device, through_the_stage(device, runs), bundle)


def test_a_digest_in_upper_case_is_the_same_digest(updating, server):
    bundle = make_bundle()
    url = server.serve("/bundle.tar", bundle)
    one, two = ("1.0.0", url, sha256(bundle)), ("2.0.0", url, sha256(bundle).upper())
    server.serve("/directory.json", directory([two]))
    assert check(updating) == {"available_version": "2.0.0", "event": "stop",
                               "status": "available"}
    server.serve("/directory.json", directory([one, two]))
    assert check(updating)["available_version"] == "2.0.0"
    runs = updating.board["update_stage"]["runs"]
    assert updating.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200
    assert_applied(updating, through_the_stage(updating, runs), bundle)


@pytest.mark.parametrize("kib, result", [(3, "available"), (8, "available"), (16, "available"),
                                         (17, "failure")])
def test_a_directory_behind_a_large_head_is_read_up_to_16_kib(updating, server, kib, result):
    server.serve("/directory.json", directory([("2.0.0", server.url("/b.tar"), "a" * 64)]),
                 ("head", kib))
    assert check(updating)["status"] == result
    if result == "failure":
        assert "Error: Response head too large" in updating.console
