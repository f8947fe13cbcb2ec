"""The start of the whole firmware, as the serial console shows it."""

import re

INFO = rb"\d+ \x1b\[0;32m\[I\]\[%s\] \x1b\[0m%s\r\n"


def test_boot_logs_its_steps_in_order(paused):
    lines = [
        (
            b"Pellarn",
            rb"\r\n\tFirmware version:\t\S+ *\r\n\tBuild date:\t\t\S+"
            rb"\r\n\tGit Commit:\t\t\S+ \(0\)( \(dirty\)| {8})\r\n\tGit Branch:\t\t\S+ *",
        ),
        (b"Pellarn", b"Boot mode 0"),
        (b"SvcStartup", rb"Starting \d+ services"),
        (b"SvcStartup", rb"Running \d+ startup hooks"),
        (b"Pellarn", b"Startup complete"),
    ]
    paused.advance(10)  # for the end of the last line
    assert re.search(b".*".join(INFO % line for line in lines), paused.raw_console, re.DOTALL)
    assert "[CRASH]" not in paused.console


def test_boot_twice_with_the_same_requests_prints_the_same_bytes(start_device):
    def run() -> tuple[bytes, dict]:
        device = start_device("--paused")
        device.advance(1234)
        device.reset()
        device.expect_log("Startup complete")
        device.cut_power()
        device.expect_log("Startup complete")
        device.advance(2000)
        return device.raw_console, device.board

    assert run() == run()
