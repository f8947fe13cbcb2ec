"""The status, name, time and screen endpoints."""

import base64


def test_the_status_report(device):
    device.advance(61_000)
    status = device.usb.get("/api/status").json()
    assert {section: " ".join(keys) for section, keys in status.items()} == {
        "device": "serial_number usb_mac wifi_mac ble_mac otp_valid otp_model otp_timestamp "
        "firmware_security",
        "firmware": "version target branch build_date commit_hash intercom_version nwp_version "
        "matter_version",
        "system": "api_semver uptime boot_time auto_update_enabled",
        "power": "state battery_charge battery_voltage usb_voltage battery_current",
    }
    assert status["system"]["uptime"].startswith("00d 00h 01m ")
    assert status["power"]["usb_voltage"] > 4500
    assert device.usb.get("/api/status/device").json() == status["device"]
    assert device.usb.get("/api/status/other").status == 404


def test_the_name(device):
    assert device.usb.post("/api/name", json={"name": 'Desk "2"'}).status == 200
    for body, error in [
        ({"name": ""}, "Name is empty"),
        ({"name": "x" * 21}, "Name is too long"),
        ({"name": "a~"}, "Name contains disallowed character"),
        ({"name": "  "}, "Name consists of only spaces"),
        ({"name": "a", "more": 1}, "Bad Request"),
        (["name"], "Bad Request"),
    ]:
        reply = device.usb.post("/api/name", json=body)
        assert (reply.status, reply.json()) == (400, {"error": error})
    assert device.usb.get("/api/name").text == '{"name":"Desk \\"2\\""}\n'


def test_the_clock_and_its_zone(device):
    def post(name: str, value: str) -> int:
        return device.usb.post(f"/api/time/{name}", params={name: value}).status

    assert post("timestamp", "2031-07-01T14:00:00+02:00") == 200
    assert post("timezone", "New York") == 200
    assert post("timestamp", "2031-02-30T00:00:00Z") == 400
    assert post("timestamp", "1999-01-01T00:00:00Z") == 400
    assert post("timezone", "Atlantis") == 400

    now = device.usb.get("/api/time").json()["timestamp"]
    assert now.startswith("2031-07-01T08:0") and now.endswith("-04:00")
    zone = device.usb.get("/api/time/timezone")
    assert zone.text == '{"name":"New York","offset":"-04:00","abbr":"EDT"}'
    assert zone.json() in device.usb.get("/api/time/tzlist").json()["list"]


def test_the_screens_come_as_raw_pixels(device):
    for display, size in [(0, 72 * 16 * 3), (1, 160 * 80 // 2)]:
        reply = device.usb.get(f"/api/screen?display={display}")
        assert reply.headers["Content-Type"] == "image/bmp"
        assert len(base64.b64decode(reply.body, validate=True)) == size
    for query in ["", "display=2", "display=00"]:
        assert device.usb.get(f"/api/screen?{query}").json() == {"error": "Wrong display"}
