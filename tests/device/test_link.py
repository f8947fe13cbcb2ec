"""The link to the co-processor, and its faults, as the console shows them."""

import re

import pytest

SUSPENDING = "[E][Intercom] Unrecoverable error encountered. Suspending service..."


@pytest.mark.parametrize("restart", ["reset", "cut_power"])
def test_link_comes_up_again_after_a_restart(paused, restart):
    paused.expect_log("[I][SlInfo] Data ready")
    getattr(paused, restart)()
    paused.expect_log("[I][SlInfo] Data ready")
    paused.advance(20_000)
    assert paused.board["radio_link"] == "up"
    assert "[E][Intercom" not in paused.console


@pytest.mark.parametrize(
    "fault, complaint",
    [
        ({"radio_present": False}, "No presence signal from the other side"),
        ({"radio_other_version": True}, "Handshake failure, possible version mismatch"),
    ],
)
def test_failed_handshake_is_reported(start_device, fault, complaint):
    device = start_device("--paused", booted=False)
    device.set_board(**fault)
    device.expect_log(f"[E][IntercomSync] {complaint}")
    device.expect_log("[E][Intercom] Failed to sync with the other side")
    device.expect_log(SUSPENDING)


def test_held_line_ends_the_link(paused):
    paused.set_board(radio_held=True)
    paused.expect_log("[E][Intercom] Other side is not responding", limit_ms=6500)
    paused.expect_log(SUSPENDING)


def test_bad_check_dumps_the_frame(paused):
    paused.advance(1000)
    paused.set_board(radio_bad_checks=1)
    paused.control("POST", "/radio/frame", params={"channel": 11}, data=b"\x01\x00")
    paused.expect_log("[E][Intercom] Corrupt frame received")
    paused.advance(500)

    dump = re.search(r"chan : 11\r\nsize : 2\r\ndata : \r\n(.*)check: 0xD1E5\r\n", paused.console, re.S)
    assert bytes.fromhex(dump[1]) == b"\x01" + bytes(1018)
    assert dump[1].count("\r\n") == 32


def test_panel_makes_a_channel_late(start_device):
    device = start_device("--paused", booted=False)
    device.control("POST", "/radio/fault", json={"channel": "info", "delay_ms": 4000})
    assert device.panel.post("/radio/fault", json={"channel": "info", "late": 1}).status == 400
    device.advance(4000)
    assert not device.logged("Data ready")
    device.expect_log("Data ready", limit_ms=3000)
