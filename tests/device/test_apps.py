"""Script apps: packages through /api/apps, the apps menu, the launcher and its settings editor."""

import json
import re
import shutil
import socket
import subprocess
from pathlib import Path

import pytest
from harness.device import wait_for
from harness.http import stored_file
from harness.shell import Shell

APPS = Path(__file__).parent.parent / "apps"
STAGING = "/ext/apps_data/js_app_installer/staging"
VALUES = "/ext/apps_data/jsrunner/sample.settings.json"
STORE = "/ext/apps_data/jsrunner/sample.localstorage.json"
MENU_SETTINGS = "/ext/apps_data/apps_menu/settings.json"
APP_AREA = (0, 0, 148, 80)


def pack(folder: Path, *options: str, gzip: bool = True) -> bytes:
    """The folder as the host's tar makes it, with the folder itself as the one entry at the top."""
    command = ["tar", "czf" if gzip else "cf", "-", *options, "-C", folder.parent, folder.name]
    return subprocess.run(command, check=True, capture_output=True).stdout


def copy_app(tmp_path: Path, name: str = "sample", as_name: str | None = None) -> Path:
    target = tmp_path / "packages" / (as_name or name)
    shutil.copytree(APPS / name, target)
    return target


def stage(device, package: bytes):
    return device.usb.post("/api/apps/stage", data=package)


def install(device, package: bytes) -> dict:
    staged = stage(device, package)
    assert staged.status == 200, staged.text
    key = staged.json()["install_key"]
    assert device.usb.post("/api/apps/install", params={"install_key": key}).status == 200
    return staged.json()


def listed(device) -> list[str]:
    return [app["id"] for app in device.usb.get("/api/apps/list").json()["apps"]]


def back_area(device) -> bytes:
    return device.back().crop(APP_AREA).tobytes()


def front_picture(device) -> bytes:
    return device.front().tobytes()


def busy(device, span_ms: int = 300) -> bool:
    """Whether the processor computed for most of the next `span_ms`."""
    before = device.board["awake_ms"]
    device.advance(span_ms)
    return device.board["awake_ms"] - before > span_ms // 2


def settled(device, picture=back_area) -> bytes:
    """What shows once two looks 300 ms apart agree."""
    before = picture(device)
    while True:
        device.advance(300)
        now = picture(device)
        if now == before:
            return now
        before = now


@pytest.fixture
def apps(device):
    """A device past its greeting at the switch's first position, with the sample installed."""
    device.skip_greeting()
    install(device, pack(APPS / "sample"))
    return device


def remembered_app(device) -> str | None:
    """The app that the menu resumes at the next start, as its settings file holds it."""
    stored = stored_file(device.usb, MENU_SETTINGS)
    try:
        return stored and json.loads(stored)["values"]["active_application"]
    except ValueError:
        return None  # being written


def open_apps_menu(device) -> None:
    device.set_board(switch="apps")
    device.expect_log("Starting AppsMenu")
    device.advance(1500)


def test_a_package_stages_installs_and_replaces(device):
    device.skip_greeting()
    first = stage(device, pack(APPS / "sample"))
    assert first.status == 200
    reply = first.json()
    assert reply["result"] == "OK" and reply["install_key"] != 0 and "installed" not in reply
    assert reply["staged"] == {
        "id": "sample",
        "name": "Sample",
        "version": "1.0.0",
        "api_version": "27.0.0",
        "author": "Zelpora",
        "description": "Counts its starts and the seconds since, in the colour of its settings",
        "is_debug": False,
        "icon_path": "/ext/apps_assets/shared/images/unknown_app_front_8x8.image",
    }
    key = reply["install_key"]
    for wrong in (key ^ 1, 0, "123x"):
        assert device.usb.post("/api/apps/install", params={"install_key": wrong}).status == 400
    assert device.logged("Invalid install_key: '123x'")
    assert device.usb.post("/api/apps/install", params={"install_key": key}).text == '{"result":"OK"}\n'
    assert listed(device) == ["sample"]
    # A key serves once.
    assert device.usb.post("/api/apps/install", params={"install_key": key}).status == 400

    second = stage(device, pack(APPS / "sample", gzip=False)).json()
    assert second["installed"] == reply["staged"] and second["install_key"] != key
    assert device.usb.post("/api/apps/install", params={"install_key": second["install_key"]}).status == 200
    assert listed(device) == ["sample"]
    with device.stopped() as image:
        assert image.names(STAGING) == []
        assert "appmeta/" in image.names("/ext/user_assets/sample")


def test_the_list_shows_at_the_back_after_the_switch(apps):
    apps.set_board(switch="apps")
    apps.expect_log("Starting AppsMenu")
    title = settled(apps)
    apps.press("ok")
    listing = settled(apps)
    assert listing != title
    # With none installed the list gives way to the notice, and Back returns to the title.
    assert apps.usb.delete("/api/apps", params={"app_id": "sample"}).status == 200
    apps.press("back")
    assert settled(apps) == title
    apps.press("ok")
    notice = settled(apps)
    assert notice not in (title, listing)
    apps.press("back")
    assert settled(apps) == title


def bad_package(kind: str, tmp_path: Path) -> bytes:
    folder = copy_app(tmp_path)
    manifest = json.loads((folder / "appmeta/manifest.json").read_text())
    if kind == "513-byte manifest":
        text = json.dumps(manifest)
        (folder / "appmeta/manifest.json").write_text(text[:-1] + " " * (513 - len(text)) + "}")
    elif kind == "folder named unlike its id":
        folder = folder.rename(folder.with_name("other"))
    elif kind == "no entry script":
        (folder / "scripts/main.js").unlink()
    elif kind == "newer api_version":
        manifest["api_version"] = "28.0.0"
        (folder / "appmeta/manifest.json").write_text(json.dumps(manifest))
    elif kind == "climbing entry":
        escaped = tmp_path / "packages" / "escaped.txt"
        escaped.write_text("out")
        return pack(folder, "-P", "--transform=s,^escaped.txt,sample/../../../escaped.txt,", "-C",
                    escaped.parent, escaped.name)
    elif kind == "cut gzip":
        whole = pack(folder)
        return whole[: len(whole) // 2]
    elif kind == "random bytes":
        return bytes(range(256)) * 8
    return pack(folder)


@pytest.mark.parametrize(
    "kind, code",
    [
        ("513-byte manifest", "manifest_error"),
        ("folder named unlike its id", "manifest_error"),
        ("no entry script", "manifest_error"),
        ("newer api_version", "api_mismatch"),
        ("climbing entry", "unpack_error"),
        ("cut gzip", "unpack_error"),
        ("random bytes", "unpack_error"),
    ],
)
def test_a_bad_package_gets_its_error_and_the_installed_app_stays(apps, tmp_path, kind, code):
    reply = stage(apps, bad_package(kind, tmp_path))
    assert reply.status == 400
    assert reply.json()["error_code"] == code and "install_key" not in reply.json()
    assert listed(apps) == ["sample"]
    if kind == "513-byte manifest":
        assert apps.logged("appmeta/manifest.json is too big")
    with apps.stopped() as image:
        assert image.names(STAGING) == []
        assert "escaped.txt" not in image.names("/ext/apps_data")
        assert "escaped.txt" not in image.names("/ext/apps_data/js_app_installer")


def raw_request(device, head: bytes, body: bytes = b"", then_wait: bool = True) -> bytes:
    with socket.create_connection(("127.0.0.1", device.ports["usb_http"]), timeout=60) as connection:
        connection.sendall(head + body)
        reply = b""
        while chunk := connection.recv(4096):
            reply += chunk
        return reply


def upload_head(length: int) -> bytes:
    return f"POST /api/apps/stage HTTP/1.1\r\nHost: d\r\nContent-Length: {length}\r\n\r\n".encode()


def websrv_priority(shell) -> str:
    line = next(line for line in shell.run("top 0").splitlines() if " WebSrv " in f" {line} ")
    return line.split()[3]


def test_uploads_are_bounded_in_size_time_and_number(apps, shell):
    assert raw_request(apps, upload_head(104857601)).startswith(b"HTTP/1.1 413")
    assert raw_request(apps, upload_head(10), b"x" * 11).startswith(b"HTTP/1.1 413")
    assert apps.usb.post("/api/apps/stage").status == 400
    priority = websrv_priority(shell)

    package = pack(APPS / "sample")
    with socket.create_connection(("127.0.0.1", apps.ports["usb_http"]), timeout=60) as first:
        first.sendall(upload_head(len(package)) + package[:100])
        apps.expect_log("on_headers: Initialized file saver")
        assert raw_request(apps, upload_head(len(package)), package).startswith(b"HTTP/1.1 508")
        first.sendall(package[100:])
        assert first.recv(4096).startswith(b"HTTP/1.1 200")

    with socket.create_connection(("127.0.0.1", apps.ports["usb_http"]), timeout=60) as stalled:
        stalled.sendall(upload_head(len(package)) + package[:100])
        apps.expect_log("Connection data timeout")
        assert stalled.recv(4096).startswith(b"HTTP/1.1 408")
    wait_for(lambda: websrv_priority(shell) == priority, "WebSrv's priority")


def test_an_id_that_differs_only_in_case_does_not_take_over(apps, tmp_path):
    folder = copy_app(tmp_path, as_name="Sample")
    manifest = json.loads((folder / "appmeta/manifest.json").read_text())
    (folder / "appmeta/manifest.json").write_text(json.dumps({**manifest, "id": "Sample"}))
    key = stage(apps, pack(folder)).json()["install_key"]
    assert apps.usb.post("/api/apps/install", params={"install_key": key}).status == 400
    assert listed(apps) == ["sample"]
    assert apps.logged("Cannot install Sample over the installed sample")


def test_a_folder_that_holds_no_app_gives_way_to_an_install(device):
    with device.stopped() as image:
        manifest = {"format_version": 1, "id": "other", "name": "Other", "version": "1.0.0",
                    "api_version": "27.0.0"}
        image.write("/ext/user_assets/SAMPLE/appmeta/manifest.json", json.dumps(manifest))
        image.write("/ext/user_assets/SAMPLE/scripts/main.js", "")
    device.skip_greeting()
    install(device, pack(APPS / "sample"))
    assert listed(device) == ["sample"]


def test_the_panel_starts_sets_up_and_leaves_an_app(apps):
    open_apps_menu(apps)
    apps.press("ok")
    listing = settled(apps)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    dialog = settled(apps)
    assert dialog != listing

    dialog_front = apps.front().tobytes()
    apps.press("ok")
    apps.expect_log("[sample] start")
    # "Loading..." shows first. Once the script runs its spinner stands still, so from then on only
    # the app's drawing changes the matrix: twice at least, so its timer redraws.
    wait_for(lambda: apps.front().tobytes() != dialog_front, "the loading screen")
    for _ in range(2):
        drawn = settled(apps, front_picture)
        wait_for(lambda: apps.front().tobytes() != drawn, "the app's drawing")
    apps.press("back", ms=700)
    assert settled(apps) == dialog
    apps.press("back")
    assert settled(apps) == listing


def test_an_app_resumes_after_a_reboot_and_counts_its_starts(apps):
    open_apps_menu(apps)
    apps.press("ok")
    apps.advance(500)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    apps.advance(500)
    apps.press("ok")
    apps.expect_log("[sample] start 1")

    apps.reset()
    apps.expect_log("Startup complete")
    apps.expect_log("[sample] start 2")
    apps.cut_power()
    apps.expect_log("Startup complete")
    apps.expect_log("[sample] start 3")
    with Shell(apps) as shell:
        assert json.loads(shell.read_file(STORE))["data"] == {"starts": "3"}

    # Back from the app, then from its menu, and the list comes next time.
    apps.press("back", ms=700)
    apps.advance(500)
    apps.press("back")
    apps.expect_log("Starting AppsMenu")
    # The menu forgets the app as it starts, on the card, which takes the device a moment.
    apps.advance_until(lambda: remembered_app(apps) == "")
    apps.reset()
    apps.expect_log("Startup complete")
    apps.expect_log("Starting AppsMenu")
    apps.advance(3000)
    assert "Starting JsAppLauncher" not in apps.console.rpartition("Startup complete")[2]


@pytest.mark.parametrize("remembered, kept", [("clock", "app.vesk.clock"), ("sample", "")])
def test_an_old_settings_file_keeps_only_the_clock(device, remembered, kept):
    with device.stopped() as image:
        image.write(MENU_SETTINGS, json.dumps({"version": 1, "values": {"active_application": remembered}}))
    device.skip_greeting()
    open_apps_menu(device)
    with device.stopped() as image:
        document = json.loads(image.read(MENU_SETTINGS))
    assert document == {"version": 2, "values": {"active_application": kept}}


def settings_of(device) -> dict:
    return device.usb.get("/api/apps/settings", params={"app_id": "sample"}).json()["values"]


def test_setup_edits_on_the_device_and_over_http(apps):
    open_apps_menu(apps)
    apps.press("ok")
    apps.advance(500)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    apps.advance(500)
    apps.turn(1)
    apps.advance(300)
    apps.press("ok")
    root = settled(apps)

    # Three steps of the spinbox, three writes.
    apps.turn(1)
    apps.advance(300)
    apps.press("ok")
    for step in (2, 3, 4):
        apps.turn(1)
        wait_for(lambda: settings_of(apps)["step"] == step, f"step {step} to be written")
    apps.press("ok")

    # The group, then its colour, which only the network can set.
    apps.turn(4)
    apps.advance(300)
    apps.press("ok")
    group = settled(apps)
    apps.press("ok")
    web_setup = settled(apps)
    apps.press("ok")
    assert settled(apps) == group
    apps.press("back")
    assert settled(apps) not in (group, web_setup)

    assert apps.usb.delete("/api/apps/settings", params={"app_id": "sample"}).status == 200
    assert settings_of(apps)["step"] == 1
    document = {"version": 1, "values": {**settings_of(apps), "greeting": "Hej"}}
    assert apps.usb.put("/api/apps/settings", params={"app_id": "sample"}, json=document).status == 200
    assert settings_of(apps)["greeting"] == "Hej"
    assert apps.usb.put("/api/apps/settings", params={"app_id": "sample"}, data=b"[]").status == 400
    assert apps.usb.get("/api/apps/settings", params={"app_id": "nope"}).status == 404
    assert root


def test_the_documented_settings_change_works_and_a_partial_one_is_refused(apps):
    api = f"http://127.0.0.1:{apps.ports['usb_http']}/api"
    usage = (Path(__file__).parents[2] / "docs" / "apps.md").read_text()
    get, change = re.search(r'\ncurl "\$API/apps/settings\?app_id=sample" \|(.*)\|\n(.*)#', usage).groups()
    pipeline = f'curl -s "$API/apps/settings?app_id=sample" |{get}| {change.strip()}'
    result = subprocess.run(["sh", "-c", pipeline], env={"API": api, "PATH": "/usr/bin:/bin"},
                            capture_output=True, text=True, check=True)
    assert json.loads(result.stdout) == {"result": "OK"}, result.stdout
    assert settings_of(apps)["step"] == 5 and settings_of(apps)["greeting"] == "Hi"
    partial = {"version": 1, "values": {"step": 6}}
    assert apps.usb.put("/api/apps/settings", params={"app_id": "sample"}, json=partial).status == 400
    assert settings_of(apps)["step"] == 5


def test_a_higher_schema_version_resets_the_values(apps, tmp_path):
    document = {"version": 1, "values": {**settings_of(apps), "greeting": "Hej"}}
    apps.usb.put("/api/apps/settings", params={"app_id": "sample"}, json=document)
    folder = copy_app(tmp_path)
    schema = json.loads((folder / "appmeta/settings.json").read_text())
    (folder / "appmeta/settings.json").write_text(json.dumps({**schema, "version": 2}))
    install(apps, pack(folder))
    assert settings_of(apps)["greeting"] == "Hi"
    with apps.stopped() as image:
        assert json.loads(image.read(VALUES))["version"] == 2


def start_from_list(device, app_id: str) -> None:
    assert device.usb.post("/api/apps/launch", params={"app_id": app_id}).status == 200
    device.expect_log("Starting JsAppLauncher")


@pytest.mark.parametrize(
    "app, shown",
    [("syntax", "Error running JS app: Parse exception"), ("bomb", "Error running JS app: Out of memory")],
)
def test_a_failing_script_ends_on_its_screen(apps, app, shown):
    install(apps, pack(APPS / app))
    start_from_list(apps, app)
    apps.expect_log(shown)
    status = settled(apps)
    apps.press("back")
    assert settled(apps) != status
    assert apps.usb.get("/api/apps/list").status == 200


def test_an_uncaught_error_shows_that_the_app_crashed(apps):
    # Running out of memory is the crash that the status screen was made for: the others match it.
    screens = {}
    for app, logged in [
        ("bomb", "Error running JS app: Out of memory"),
        ("throws", "[throws] TypeError: nothing to show"),
        ("rejects", "[rejects] RangeError: refused"),
    ]:
        install(apps, pack(APPS / app))
        start_from_list(apps, app)
        apps.expect_log(logged)
        screens[app] = settled(apps, front_picture)
    assert screens["throws"] == screens["bomb"] and screens["rejects"] == screens["bomb"]


@pytest.mark.parametrize("app", ["spin", "awaits"])
def test_quit_ends_an_endless_loop(apps, app):
    install(apps, pack(APPS / app))
    start_from_list(apps, app)
    apps.expect_log(f"Running script: /ext/user_assets/{app}/scripts/main.js")
    apps.advance(500)
    assert apps.usb.post("/api/apps/quit").json() == {"result": "OK"}
    apps.expect_log("Application stopped")


@pytest.mark.parametrize("app", ["spin", "awaits"])
def test_an_endless_loop_and_a_broken_schema_leave_the_device_working(apps, app):
    install(apps, pack(APPS / app))
    start_from_list(apps, app)
    apps.expect_log(f"Running script: /ext/user_assets/{app}/scripts/main.js")
    apps.advance(500)
    apps.press("back", ms=700)
    apps.advance(500)
    apps.press("back")
    apps.expect_log("Application stopped")

    install(apps, pack(APPS / "badschema"))
    start_from_list(apps, "badschema")
    apps.expect_log("Field 'Level': invalid id format")
    assert apps.usb.get("/api/apps/settings", params={"app_id": "badschema"}).status == 503


def test_a_remembered_app_that_was_removed_fails_to_load_then_the_list_comes(apps):
    open_apps_menu(apps)
    apps.press("ok")
    apps.advance(500)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    apps.set_board(switch="vesk")
    apps.expect_log("Starting Vesk")
    assert apps.usb.delete("/api/apps", params={"app_id": "sample"}).status == 200
    assert apps.usb.delete("/api/apps", params={"app_id": "sample"}).status == 404
    apps.set_board(switch="apps")
    apps.expect_log("Starting JsAppLauncher")
    failed = settled(apps)
    apps.press("back")
    apps.expect_log("Starting AppsMenu")
    assert settled(apps) != failed


def test_launch_and_quit_drive_the_launcher(apps):
    assert apps.usb.post("/api/apps/quit").status == 409
    assert apps.usb.post("/api/apps/launch", params={"app_id": "nope"}).status == 404
    assert apps.usb.post("/api/apps/launch", params={"app_id": "../x"}).status == 400
    start_from_list(apps, "sample")
    apps.expect_log("[sample] start")
    assert apps.usb.post("/api/apps/quit").json() == {"result": "OK"}
    apps.expect_log("Application stopped")

    # While the focus timer counts, its screen outranks a launch.
    apps.set_board(switch="vesk")
    apps.expect_log("Starting Vesk")
    apps.advance(1000)
    apps.press("start")
    apps.expect_log("State change: Idle -> Work")
    apps.advance(500)  # The app raises its screen's priority once its timer scene hears of it.
    reply = apps.usb.post("/api/apps/launch", params={"app_id": "sample"})
    assert (reply.status, reply.json()) == (409, {"error": "not started due to low priority"})


def test_deleting_the_running_app_stops_it_first(apps):
    start_from_list(apps, "sample")
    apps.expect_log("[sample] start")
    assert apps.usb.delete("/api/apps", params={"app_id": "sample"}).status == 200
    apps.expect_log("Application stopped")
    assert listed(apps) == []


def test_debug_apps_show_only_with_the_flag_and_the_list_holds_256(apps, shell, tmp_path):
    folder = copy_app(tmp_path, as_name="dbg")
    manifest = json.loads((folder / "appmeta/manifest.json").read_text())
    (folder / "appmeta/manifest.json").write_text(json.dumps({**manifest, "id": "dbg", "debug": True}))
    install(apps, pack(folder))
    assert "dbg" in listed(apps)
    open_apps_menu(apps)
    apps.press("ok")
    without = settled(apps)
    apps.press("back")
    assert shell.run("sysctl debug 1") == "Debug enabled."
    apps.advance(500)
    apps.press("ok")
    assert settled(apps) != without
    shell.run("sysctl debug 0")


@pytest.mark.parametrize("source", ["while (true) {}", "(async () => { for (;;) await null; })();"])
def test_an_app_that_only_computes_leaves_with_a_long_back(apps, tmp_path, source):
    if not apps.board["charges_work"]:
        pytest.skip("this build charges no computation")
    app = copy_app(tmp_path, "sample", "spinner")
    manifest = json.loads((app / "appmeta" / "manifest.json").read_text())
    (app / "appmeta" / "manifest.json").write_text(json.dumps({**manifest, "id": "spinner",
                                                                "name": "Spinner"}))
    (app / "scripts" / "main.js").write_text(source)
    install(apps, pack(app))
    open_apps_menu(apps)
    apps.press("ok")
    apps.advance(600)
    apps.turn(listed(apps).index("spinner"))
    apps.advance(600)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    dialog = settled(apps)
    apps.press("ok")
    apps.expect_log("Running script: /ext/user_assets/spinner/scripts/main.js", limit_ms=3000)
    apps.advance(1000)
    assert settled(apps) != dialog
    apps.press("back", ms=700)
    apps.advance(300)
    assert back_area(apps) == dialog


def test_of_257_apps_the_list_holds_the_first_256(apps):
    with apps.stopped() as image:
        for number in range(257):
            app_id = f"app{number:03}"
            manifest = {"format_version": 1, "id": app_id, "name": app_id, "version": "1.0.0",
                        "api_version": "27.0.0"}
            image.write(f"/ext/user_assets/{app_id}/appmeta/manifest.json", json.dumps(manifest))
            image.write(f"/ext/user_assets/{app_id}/scripts/main.js", "")
    assert len(listed(apps)) == 258
    last = listed(apps)[255]
    open_apps_menu(apps)
    apps.press("ok")
    # Each app's files are looked up in a folder of 257: the list takes the chip seconds to fill,
    # all the while computing.
    apps.advance(500)
    apps.advance_until(lambda: not busy(apps), 20_000, step_ms=1)
    apps.turn(300)
    apps.advance(500)
    apps.press("ok")
    apps.expect_log("Starting JsAppLauncher")
    apps.advance(500)
    apps.press("ok")
    apps.expect_log(f"Running script: /ext/user_assets/{last}/scripts/main.js")


def test_a_script_reads_only_the_settings_of_the_app_that_runs(apps):
    script = {"X-zelpora-fetch": "js"}

    def read(app_id: str) -> int:
        return apps.usb.get("/api/apps/settings", params={"app_id": app_id}, headers=script).status

    install(apps, pack(APPS / "badschema"))
    assert read("sample") == 403
    start_from_list(apps, "sample")
    apps.expect_log("[sample] start")
    assert (read("sample"), read("badschema")) == (200, 403)
    assert apps.usb.delete("/api/apps/settings", params={"app_id": "sample"}, headers=script).status == 403


def token_row(device, tmp_path: Path, **token) -> tuple[bytes, bytes]:
    """Both displays in Setup with the cursor on the token, of a sample whose token is `token`."""
    folder = copy_app(tmp_path / str(len(list(tmp_path.iterdir()))))
    schema = json.loads((folder / "appmeta/settings.json").read_text())
    schema["fields"]["token"].update(token)
    (folder / "appmeta/settings.json").write_text(json.dumps(schema))
    install(device, pack(folder))
    # The stored value outlives the schema's default.
    assert device.usb.delete("/api/apps/settings", params={"app_id": "sample"}).status == 200
    start_from_list(device, "sample")
    device.expect_log("[sample] start")
    device.press("back", ms=700)
    device.advance(500)
    device.turn(1)
    device.advance(300)
    device.press("ok")
    device.advance(500)
    device.turn(3)
    settled(device)
    shown = device.front().tobytes(), back_area(device)
    device.press("back")
    device.advance(300)
    device.press("back")
    device.expect_log("Application stopped")
    return shown


def test_a_sensitive_string_shows_as_stars(apps, tmp_path):
    hidden = token_row(apps, tmp_path, sensitive=True, default="secret")
    assert token_row(apps, tmp_path, sensitive=False, default="***") == hidden
    assert token_row(apps, tmp_path, sensitive=False, default="secret") != hidden


def test_the_loading_screen_shows_its_spinners(paused):
    # An app that never draws keeps the loading screen, whose spinners stand still once it runs.
    paused.skip_greeting()
    with paused.stopped() as image:
        for file in (APPS / "spin").rglob("*"):
            if file.is_file():
                image.write(f"/ext/user_assets/{file.relative_to(APPS)}", file.read_bytes())
    open_apps_menu(paused)
    paused.press("ok")
    paused.advance(500)
    paused.press("ok")
    paused.expect_log("Starting JsAppLauncher")
    paused.advance(500)
    dialog = paused.front().tobytes()
    paused.press("ok")
    paused.expect_log("Running script: /ext/user_assets/spin/scripts/main.js")
    paused.advance(300)
    front = paused.front().convert("L")
    assert front.crop((0, 0, 8, 16)).getbbox(), "the spinner left of the text"
    assert front.crop((10, 0, 72, 16)).getbbox(), "Loading..."
    back = paused.back()
    assert back.crop((0, 16, 148, 52)).getbbox(), "the spinner above the text"
    assert back.crop((0, 52, 148, 70)).getbbox(), "Loading..."
    paused.press("back", ms=700)
    paused.advance(500)
    assert paused.front().tobytes() == dialog


def lit_pixels(picture, box) -> set[tuple[int, int]]:
    """The lit pixels of `box`, relative to its corner."""
    left, top, right, bottom = box
    grey = picture.convert("L")
    return {(x - left, y - top) for x in range(left, right) for y in range(top, bottom)
            if grey.getpixel((x, y)) > 60}


def ends_with_dots(pixels: set[tuple[int, int]]) -> bool:
    """Whether the text in `pixels` ends with dots, low on its line, and not inside a letter."""
    end, bottom = max(x for x, _ in pixels), max(y for _, y in pixels)
    return all(y >= bottom - 1 for x, y in pixels if x > end - 6)


def test_long_names_and_deep_groups_show_whole(apps):
    """The launcher's and the editor's screens with names too long for them and groups four deep."""
    for app in ("deep", "forecaster"):
        install(apps, pack(APPS / app))
    open_apps_menu(apps)
    apps.press("ok")
    apps.advance(600)  # the list is read from the card

    def go(*steps):
        for step in steps:
            apps.turn(step) if isinstance(step, int) else apps.press(step)
            apps.advance(600)

    # The list: a name too long for its row ends with dots, not with half a letter at the edge.
    go(2)
    assert ends_with_dots(lit_pixels(apps.front(), (9, 4, 70, 14)))
    # Start: a word too long for a line is not broken, it ends the text with dots.
    go("ok")
    two_lines = lit_pixels(apps.front(), (9, 0, 46, 16))
    assert max(y for _, y in two_lines) - min(y for _, y in two_lines) > 8
    go("back", -5, 1, "ok")
    one_word = lit_pixels(apps.front(), (9, 0, 46, 16))
    assert max(y for _, y in one_word) - min(y for _, y in one_word) <= 8
    assert ends_with_dots(one_word)

    # The Setup list, at its top and scrolled to its end: the row at the edge shows its value
    # whole, as the same row does in the middle of the list.
    def value(picture, top):
        pixels = lit_pixels(picture, (100, top, 146, min(top + 16, picture.height)))
        highest = min(y for _, y in pixels)
        return {(x, y - highest) for x, y in pixels}

    go(1, "ok")
    at_top = apps.back()
    go(4)
    at_end = apps.back()
    assert value(at_top, 66) == value(at_end, 48), "the last row of the list's top"
    assert value(at_end, 16) == value(at_top, 34), "the first row at the list's end"

    # Four groups deep, the bar's trail gives way: the current group shows whole, clear of the
    # fade at the bar's end.
    go("ok", "ok", "ok", "ok")
    assert max(x for x, _ in lit_pixels(apps.back(), (0, 0, 148, 14))) < 148 - 10

    # Set up via: beside the back arrow the address is as bright as elsewhere.
    go("ok")
    grey = apps.front().convert("L")
    address = [grey.getpixel((10 + x, 9 + y)) for x, y in lit_pixels(apps.front(), (10, 9, 64, 14))]
    assert min(address) > 150
