"""The phone and a Matter controller against the device."""

import re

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
