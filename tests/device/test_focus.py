"""The focus app from the outside: its first run, what survives a restart, runs from the cloud."""

import json

FRONT_TIME = (42, 0, 72, 16)
BACK_TIME = (0, 62, 148, 80)


def operate(device, *moves: str | int) -> None:
    """A name is a button, and a number turns the encoder."""
    for move in moves:
        device.turn(move) if isinstance(move, int) else device.press(move)
        device.advance(200)


def shown_time(device) -> tuple[bytes, bytes]:
    return device.front().crop(FRONT_TIME).tobytes(), device.back().crop(BACK_TIME).tobytes()


def test_start_begins_work_and_start_again_pauses_it(paused):
    paused.skip_greeting()
    paused.press("start")
    paused.advance(2000)
    assert "State change" not in paused.console, "the overview comes first"

    paused.expect_log("State change: Idle -> Work", 400)
    paused.advance(1500)
    red, green, blue = paused.board["status_lights"]
    assert red and not green and not blue and paused.board["matter_on"]
    before = shown_time(paused)
    paused.advance(1000)
    assert all(now != then for now, then in zip(shown_time(paused), before))

    badge = (0, 0, 16, 16)  # Beside the sign.
    sharp = paused.front().crop(badge).convert("L").getextrema()
    paused.press("start")
    paused.advance(1500)
    blurred = paused.front().crop(badge).convert("L").getextrema()
    assert 0 < blurred[1] < sharp[1] / 2
    assert not any(paused.board["status_lights"]) and not paused.board["matter_on"]


def test_a_restart_brings_the_run_back_at_the_right_time(paused):
    def time_after_ten_seconds(meanwhile):
        operate(paused, "start", "start")
        paused.turn(-2)
        at_ms = paused.board["time_ms"] + 10_500
        paused.advance(1000)
        meanwhile()
        paused.advance(int(at_ms - paused.board["time_ms"]))
        return shown_time(paused)

    paused.skip_greeting()
    undisturbed = time_after_ten_seconds(lambda: None)
    operate(paused, "back")
    assert time_after_ten_seconds(paused.reset) == undisturbed
    assert paused.board["resets"] == 1


def test_the_setup_survives_a_restart(paused):
    paused.skip_greeting()
    operate(paused, 1, "ok")
    operate(paused, "ok", 1, "ok", 2, "ok", 2, "ok", 1, "ok", "back")  # Timer: Work and Cycles
    operate(paused, 1, "ok", -1, "ok")  # Theme: round to the last
    operate(paused, 1, "ok", "ok", -1, "ok", "back")  # Smart home

    with paused.stopped() as image:
        saved = json.loads(image.read("/ext/apps_data/vesk_timer/settings_vesk.json"))
    config = saved["values"]["profile"]["timer_config"]
    assert (config["interval_work_ms"], config["interval_work_cycles_count"]) == (1_800_000, 4)

    paused.expect_log("Starting Vesk")
    paused.advance(1500)
    operate(paused, "start", "start")
    paused.advance(1000)
    red, _, blue = paused.front().getpixel((36, 1))
    assert blue > 2 * red, 'the theme "on_call" is blue'
    assert any(paused.board["status_lights"]) and not paused.board["matter_on"]


def countdown(left_ms: int, timestamp_ms: int) -> dict:
    settings = {"theme": "vesk", "show_work_phase_only": False, "trigger_smart_home": False}
    run = {"type": "SIMPLE", "card_id": "01234567-89ab-cdef-0123-456789abcdef", "is_paused": False}
    run |= {"time_left_ms": left_ms, "zelpora_settings": settings}
    return {"snapshot": run, "snapshot_timestamp_ms": timestamp_ms}


def test_a_run_from_the_cloud_brings_the_app_up_and_a_burst_hangs_nothing(cloud):
    device = cloud.device
    device.skip_greeting()
    device.expect_log("Starting Vesk")

    def sent_until(wanted) -> list[dict]:
        """The device's snapshots, up to the first that is `wanted`."""
        sent = [json.loads(cloud.expect("vesk/snapshot")["payload"])]
        while not wanted(sent[-1]):
            sent.append(json.loads(cloud.expect("vesk/snapshot")["payload"]))
        return sent

    def time_left_when_paused() -> int:
        device.press("start")
        paused = sent_until(lambda sent: sent["snapshot"].get("is_paused"))[-1]
        return paused["snapshot"]["time_left_ms"]

    operate(device, "start", "ok")  # Past the overview, for the device's clock.
    own_ms = sent_until(lambda sent: True)[0]["snapshot_timestamp_ms"]
    device.set_board(switch="settings")
    ended = sent_until(lambda sent: sent["snapshot"]["type"] == "NOT_STARTED")[-1]

    older, newer = countdown(60_000, own_ms), countdown(600_000, ended["snapshot_timestamp_ms"] + 1)
    cloud.send("vesk/snapshot", older)
    cloud.send("vesk/snapshot", newer)
    assert older not in sent_until(lambda sent: sent == newer)
    device.expect_log("Starting Vesk")
    device.advance(2000)
    assert 590_000 <= time_left_when_paused() < 600_000

    for count in range(1, 101):
        last = countdown(300_000 + count * 1000, newer["snapshot_timestamp_ms"] + 10_000 + count)
        cloud.send("vesk/snapshot", last)
    sent_until(lambda sent: sent == last)
    device.advance(2000)
    assert 390_000 <= time_left_when_paused() < 400_000
