"""The focus app from the outside: its first run, and what survives a restart."""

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
