"""The phone and a Matter controller against the device."""

import re
import struct
import subprocess

from harness.shell import Shell


def test_the_phone_reads_the_device_information_and_follows_the_battery(device):
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    device.advance_until(lambda: device.board["ble"] == "advertising")
    device.control("POST", "/phone/connect")

    def read(name):
        return device.control("GET", "/phone/read", params={"name": name}).body

    with Shell(device) as shell:
        info = dict(re.findall(r"(\w+) *: (.*)", shell.run("device_info")))
    assert read("serial_number").decode() == info["u5_hardware_uid"]
    assert read("hardware_revision").decode() == info["u5_firmware_target"]
    assert read("software_revision").decode() == info["u5_firmware_commit"]

    device.advance_until(lambda: read("battery_status") == bytes([0, 0xA3, 0x04]))
    level = read("battery_level")[0]
    assert 0 < level <= 100
    device.set_board(usb=False, battery_mv=3600)
    device.advance_until(lambda: 0 < read("battery_level")[0] < level, 120_000, step_ms=1000)
    notifications = device.control("POST", "/phone/notifications").json()
    assert {"name": "battery_status", "value": [0, 0xC1, 0x04]} in notifications


def test_matter_commissions_switches_and_resets(device, shell):
    def run(line):
        shell.send(line + "\r")
        shell.read_until(line.encode() + b"\r\n")
        return shell.text_until(b"matter>: ")

    assert "Switch: " in run("matter")
    assert "not commissioned" in run("fabrics")
    code = re.search(r"Manual pairing code : (\d{11})\n", run("comm"))[1]
    device.control("POST", "/matter/commission", json={"code": "0"})
    shell.read_until(b"Commissioning status: failed")
    device.control("POST", "/matter/commission", json={"code": code})
    for text in (b"status: started", b"Fabrics count: 1", b"status: complete"):
        shell.read_until(text)
    assert "commissioned to 1 fabrics" in run("fabrics")

    device.control("POST", "/matter/switch", json={"on": True})
    shell.read_until(b"Switch: \x1b[32mON")
    run("switch OFF")
    shell.read_until(b"Switch: \x1b[31mOFF")
    assert not device.board["matter_on"]

    assert "Done. Device will reboot shortly." in run("reset")
    device.advance_until(lambda: device.board["resets"] == 1)
    assert device.board["matter_fabrics"] == 0


def test_the_phone_reaches_the_api_and_follows_the_state_stream(device, tmp_path):
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    device.advance_until(lambda: device.board["ble"] == "advertising")
    device.control("POST", "/phone/connect")
    notifications = []

    def heard(name):
        notifications.extend(device.control("POST", "/phone/notifications").json())
        return [bytes(item["value"]) for item in notifications if item["name"] == name]

    request = b"GET /api/version HTTP/1.1\r\nConnection: close\r\n\r\n"
    device.control("POST", "/phone/write", params={"name": "uart_rx"}, data=request)
    device.advance_until(lambda: heard("uart_cnt"))
    reply = heard("uart_tx")
    assert all(len(piece) <= 237 for piece in reply)
    assert b"".join(reply).startswith(b"HTTP/1.1 200 OK\r\n")
    assert b'{"api_semver":"27.15.0"}' in b"".join(reply)
    assert heard("uart_cnt")[-1] == bytes([1, 0, 0, 0])

    # Each message in packets of {num, count, size} and 231 bytes, which protoc decodes.
    device.advance_until(lambda: len(heard("hm10_tx")) >= 8, step_ms=200)
    messages, partial = [], b""
    for packet in heard("hm10_tx"):
        assert len(packet) == 237
        num, count, size = struct.unpack_from("<HHH", packet)
        partial = (b"" if num == 0 else partial) + packet[6 : 6 + size]
        if num + 1 == count:
            messages.append(partial)
    assert messages
    for message in messages:
        decoded = subprocess.run(["protoc", "--decode_raw"], input=message, capture_output=True)
        assert decoded.returncode == 0 and decoded.stdout.startswith(b"1: 0x"), decoded.stderr
