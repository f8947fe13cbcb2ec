"""The HTTP API's sound, key and timer endpoints."""

import io
import wave

from harness.device import wait_for
from harness.shell import Shell

OK = {"result": "OK"}
CARD = "01234567-89ab-cdef-0123-456789abcdef"


def error_of(response) -> tuple[int, str]:
    return response.status, response.json().get("error")


def play(device, **members):
    return device.usb.post("/api/audio/play", json=members)


def test_an_uploaded_sound_plays_until_it_is_stopped(device):
    def heard() -> bool:
        with wave.open(io.BytesIO(device.control("GET", "/audio.wav").body)) as sound:
            return any(sound.readframes(sound.getnframes()))

    assert error_of(device.usb.delete("/api/audio/play")) == (410, "No audio is playing")
    with device.stopped() as image:
        image.write("/ext/user_assets/demo/hum.snd", b"\x00\x20\x00\xe0" * 22_050 * 120)

    assert play(device, application_name="demo", path="hum.snd").json() == OK
    wait_for(heard, "the sound")
    missing = play(device, application_name="demo", path="none.snd")
    assert error_of(missing) == (404, "Failed to play audio")

    assert device.usb.delete("/api/audio/play").json() == OK
    assert device.usb.delete("/api/audio/play").status == 410
    assert play(device, application_name="a", stock_path="x/volume_change.snd").json() == OK


def test_play_says_what_is_wrong(device):
    assert error_of(play(device, path="a")) == (400, "Missing application_name")
    assert error_of(play(device, application_name="..", path="a")) == (400, "Invalid path")
    for members, error in [
        ({}, (400, "Missing path or stock_path")),
        ({"path": "a", "stock_path": "b/c"}, (400, "Both path and stock_path are defined")),
        ({"path": "b/../../c"}, (400, "Invalid path")),
        ({"stock_path": "volume_change.snd"}, (400, "Wrong file name")),
        ({"stock_path": "b/"}, (400, "Wrong file name")),
        ({"stock_path": "b/..\\sounds\\volume_change.snd"}, (400, "Wrong file name")),
        ({"stock_path": "b/none.snd"}, (404, "Failed to play audio")),
        ({"path": "x" * 5000}, (404, "Failed to play audio")),
    ]:
        assert error_of(play(device, application_name="a", **members)) == error


def test_the_volume_is_a_percentage(device):
    for volume in (100, 0, 29):
        assert device.usb.post(f"/api/audio/volume?volume={volume}&silent=1").json() == OK
        assert device.usb.get("/api/audio/volume").text == f'{{"volume":{volume}}}\n'
    assert device.usb.delete("/api/audio/play").status == 410
    for query in ("", "volume=", "volume=101", "volume=-1", "volume=5x", "volume=5&silent=2"):
        assert error_of(device.usb.post(f"/api/audio/volume?{query}")) == (400, "Bad Request")
    assert device.usb.post("/api/audio/volume?volume=5").json() == OK


def test_keys_are_clicked_by_name(device):
    with Shell(device) as shell:
        shell.start("input dump")
        shell.text_until(b"to stop\r\n")
        for name in ("up", "down", "ok", "back", "start", "custom", "apps", "settings", "vesk"):
            assert device.usb.post(f"/api/input?key={name}").json() == OK
            events = shell.text_until(b"Release").lower()
            assert events.count(name) == 3 and "short" in events
    for query in ("", "key=left", "key=Up"):
        assert error_of(device.usb.post(f"/api/input?{query}")) == (400, "Bad Request")


def test_the_timers_profiles_are_read_and_replaced(device):
    url = "/api/vesk/profiles/custom"
    profile = device.usb.get(url).json()
    assert profile["title"] == "ZEN"

    profile |= {"title": "100%s %n", "id": CARD, "profile_timestamp_ms": 1}
    assert device.usb.put(url, json=profile).json() == OK
    for bad in ({}, profile | {"id": "no UUID", "profile_timestamp_ms": 2}):
        assert error_of(device.usb.put(url, json=bad)) == (400, "Failed to parse profile")
    assert error_of(device.usb.get(url + "s")) == (400, "Invalid profile slot name")
    assert device.usb.get("/api/vesk/profiles/vesk").json()["title"] == "VESK"

    with device.stopped():
        pass
    assert device.usb.get(url).json() == profile


def test_the_timers_snapshot_is_read_and_replaced(device):
    url = "/api/vesk/snapshot"
    device.set_board(switch="settings")
    device.skip_greeting()
    assert device.usb.get(url).json()["snapshot"]["type"] == "NOT_STARTED"
    assert error_of(device.usb.put(url, json={})) == (400, "Failed to parse snapshot")

    settings = {"theme": "vesk", "show_work_phase_only": False, "trigger_smart_home": True}
    run = {"type": "INFINITE", "card_id": CARD, "is_paused": False, "zelpora_settings": settings}
    snapshot = {"snapshot": run, "snapshot_timestamp_ms": 1}
    assert device.usb.put(url, json=snapshot).json() == OK
    assert device.usb.get(url).json() == snapshot

    # The run brings the focus app up, and does so again after a restart.
    device.expect_log("Starting Vesk")
    device.advance(2000)
    with device.stopped():
        pass
    device.advance_until(lambda: "Starting Vesk" in device.console)
    device.advance(5000)
    assert device.usb.get(url).json() == snapshot
