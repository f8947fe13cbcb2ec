"""The first start, the switch, messages and the status bar, as the owner sees them."""

import pytest
from harness.shell import Shell

MARKER = "/ext/apps_data/power_on/done.txt"
APP_AREA = (0, 0, 148, 80)
STATUS_ICONS = (148, 0, 160, 50)
BATTERY = (148, 50, 160, 80)


def is_asleep(device) -> bool:
    board = device.board
    return not board["front_powered"] and not board["back_lit"]


def test_only_the_first_start_greets_until_a_button(paused):
    paused.advance(10_000)
    fronts, backs = set(), set()
    for _ in range(8):
        paused.turn(1)
        paused.advance(270)
        fronts.add(paused.front().tobytes())
        backs.add(paused.back().crop(APP_AREA).tobytes())
    assert len(fronts) > 2 and len(backs) > 2
    assert "Application stopped" not in paused.console

    paused.press("start")
    paused.expect_log("Application stopped", 500)
    with paused.stopped() as image:
        assert image.read(MARKER) == b""
    paused.expect_log("Application stopped", 3000)


def test_a_new_device_that_nobody_attends_switches_off(paused):
    with paused.stopped() as image:
        image.remove("/ext/apps_assets/power_on/animations/back_power_on_148x80.anim")
        image.remove("/ext/apps_assets/power_on/animations/front_power_on_72x16.anim")
    paused.set_board(usb=False)
    paused.advance(895_000)
    assert paused.board["powered"]
    paused.advance_until(lambda: not paused.board["powered"], step_ms=1000)
    paused.stop()
    with pytest.raises(FileNotFoundError):
        paused.image.read(MARKER)


def test_off_sleeps_after_its_animation_and_a_message_wakes(device):
    device.skip_greeting()
    device.set_board(switch="off")
    device.expect_log("Starting Software Power Off")
    device.advance_until(lambda: is_asleep(device))

    with Shell(device) as shell:
        shell.run("loader open nosuch")
    device.expect_log('App not found "nosuch"')
    device.expect_log("Starting Message")
    device.advance(1000)
    assert device.front().getbbox() and device.back().crop(APP_AREA).getbbox()

    device.press("back")
    device.expect_log("Starting Software Power Off")
    device.advance_until(lambda: is_asleep(device))


def test_off_plays_its_animation_and_sleeps_without_it_too(paused):
    paused.skip_greeting()
    paused.set_board(switch="off")
    paused.expect_log("Starting Software Power Off")
    frames = set()
    paused.advance_until(lambda: frames.add(paused.front().tobytes()) or is_asleep(paused))
    assert len(frames) > 5

    with paused.stopped() as image:
        image.remove("/ext/apps_assets/soft_off/animations/turn_off_72x16.anim")
    paused.set_board(switch="off")
    paused.expect_log("Starting Software Power Off")
    paused.advance_until(lambda: is_asleep(paused))


def test_the_status_bar_follows_usb_and_the_battery(paused):
    paused.skip_greeting()

    def look(area):
        return paused.back().crop(area).tobytes()

    plugged_icons, plugged_battery = look(STATUS_ICONS), look(BATTERY)
    paused.set_board(usb=False)
    paused.advance_until(lambda: look(STATUS_ICONS) != plugged_icons)
    paused.advance_until(lambda: look(BATTERY) != plugged_battery)
    paused.advance(3000)

    healthy = look(BATTERY)
    paused.set_board(battery_mv=3700)
    paused.advance_until(lambda: sum(look(BATTERY)) < sum(healthy) * 0.9, 120_000, 1000)
    paused.set_board(usb=True)
    paused.advance_until(lambda: look(STATUS_ICONS) == plugged_icons)
