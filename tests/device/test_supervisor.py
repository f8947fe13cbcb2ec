"""Faults of the battery, the card and the link, from their cause to their end."""

LINK_LOG = "/ext/intercom_failure_log.txt"
ICON = (0, 0, 8, 16)


def shows_red_icon(device) -> bool:
    return any(r > 2 * (g + b) for r, g, b in device.front().crop(ICON).getdata())


def test_a_flat_battery_counts_down_and_switches_off(start_device):
    device = start_device("--paused", booted=False)
    device.set_board(usb=False, battery_mv=2900)
    device.expect_log("Battery critical warning received")
    device.advance(29_000)
    assert device.board["powered"] and shows_red_icon(device)
    device.advance_until(lambda: not device.board["powered"], 3000)
    assert device.logged("Battery critical timeout reached")


def test_ok_repairs_a_blank_card(paused):
    with paused.stopped() as image:
        image.blank()
    paused.advance_until(lambda: "No partitions found" in paused.console)
    paused.advance(2000)
    assert shows_red_icon(paused)

    paused.press("ok")
    paused.expect_log("Filesystem was successfully created")
    paused.expect_log("All partitions are OK")


def test_a_link_error_warns_when_early_and_keeps_the_displays_awake(paused):
    paused.advance(2000)
    paused.press("ok")
    paused.set_board(switch="off")
    paused.advance(8000)
    assert not paused.board["front_powered"]

    paused.set_board(radio_bad_checks=1)
    paused.expect_log("Intercom error received: 0x3")
    paused.advance(2000)
    assert paused.board["resets"] == 0 and shows_red_icon(paused)
    with paused.stopped() as image:
        assert b"Intercom error received" in image.read(LINK_LOG)


def test_a_missing_co_processor_is_a_system_error(start_device):
    device = start_device("--paused", booted=False)
    device.set_board(radio_present=False)
    device.expect_log("Intercom error received: 0x2")
    device.advance(2000)
    assert shows_red_icon(device)


def test_a_link_error_reboots_when_late(paused):
    paused.advance(60_000)
    paused.set_board(radio_bad_checks=1)
    paused.expect_log("Rebooting...")
    paused.expect_log("Startup complete")
    with paused.stopped() as image:
        assert b"Intercom error received" in image.read(LINK_LOG)
