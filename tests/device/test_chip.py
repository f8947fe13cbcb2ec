"""What the chip keeps from one run of the simulator to the next."""

import struct

PA15_PULL_UP = 1 << 28


def test_a_restart_keeps_the_identity_and_the_backup_domain(paused):
    paused.advance(90_000)
    paused.stop()
    identity = (paused.state / "otp.bin").read_bytes()

    paused.start()
    paused.expect_log("Startup complete")
    paused.stop()

    assert "Data was reset" not in paused.console
    assert (paused.state / "otp.bin").read_bytes() == identity
    _, bcd_time = struct.unpack_from("<II", (paused.state / "rtc.bin").read_bytes())
    assert 0x0130 <= bcd_time < 0x0300


def test_the_debug_pull_up_is_cleared_with_one_reset(paused):
    options = paused.state / "option_bytes.bin"
    paused.stop()
    options.write_bytes(struct.pack("<I", PA15_PULL_UP | 0xAA))

    paused.start()
    paused.expect_log("Startup complete")

    assert paused.board["resets"] == 1
    assert options.read_bytes() == struct.pack("<I", 0xAA)
