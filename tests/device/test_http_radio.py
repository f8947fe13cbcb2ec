"""Wi-Fi, Bluetooth, the smart home and the account, driven through the HTTP API."""

import json
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

from harness.cloud import ACCOUNT
from harness.device import wait_for

OK = (200, {"result": "OK"})
WORKSHOP = {
    "ssid": "Workshop",
    "password": "workshop-wifi",
    "security": "WPA2",
    "ip_config": {"ip_method": "dhcp"},
}


def curl(device, method: str, path: str, body=None) -> tuple[int, dict]:
    url = f"http://127.0.0.1:{device.ports['usb_http']}/api/{path}"
    data = [] if body is None else ["-d", json.dumps(body)]
    command = ["curl", "-sS", "--noproxy", "*", "-X", method, "-w", "%{http_code}", *data, url]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return int(output[-3:]), json.loads(output[:-3])


def get(device, path: str) -> dict:
    status, body = curl(device, "GET", path)
    assert status == 200, body
    return body


def error(status: int, text: str):
    return status, {"error": text}


def test_wifi_is_scanned_joined_and_forgotten(device):
    odd = '100%s "odd" \\'
    point = {"passphrase": "12345678", "security": "wpa3_transition", "rssi": -71, "channel": 11}
    device.set_board(access_points={odd: point})
    wait_for(lambda: get(device, "wifi/status") == {"state": "disconnected"}, "Wi-Fi")
    scan = get(device, "wifi/networks")
    assert scan["count"] == 2
    assert {"ssid": odd, "security": "WPA2/WPA3", "rssi": -71} in scan["networks"]

    wrong = {**WORKSHOP, "password": "not-the-one"}
    assert curl(device, "POST", "wifi/connect", wrong) == error(400, "Authentication failed")
    static = {"address": "10.0.2.77", "mask": "255.255.255.0", "gateway": "10.0.2.2"}
    request = {"ssid": odd, "password": "12345678", "security": "WPA2/WPA3"}
    request["ip_config"] = {"ip_method": "static", **static}
    assert curl(device, "POST", "wifi/connect", request) == OK
    status = get(device, "wifi/status")
    assert (status["state"], status["ssid"], status["channel"]) == ("connected", odd, 11)
    assert status["ip_config"] == {"ip_method": "static", "ip_type": "ipv4", "address": "10.0.2.77"}
    assert curl(device, "GET", "wifi/networks") == error(400, "Scan not possible when connected")

    assert curl(device, "POST", "wifi/disconnect") == OK
    assert curl(device, "POST", "wifi/disconnect") == error(400, "Already disconnected")
    with device.stopped() as image:
        assert b"12345678" not in image.read("/ext/apps_data/wifi/settings.json")


def test_wifi_connect_names_the_first_problem(device):
    def static(**members):
        given = {"ip_method": "static", "address": "10.0.0.2", "mask": "255.0.0.0"}
        return {"ip_config": given | members}

    too_long = "1:2:3:4:5:6:7:8:9::1.2.3.4"
    for changes, text in [
        ({"ssid": 7, "password": None}, "Key ssid is missing"),
        ({"ssid": ""}, "ssid must not be empty"),
        ({"password": None}, "Key password is missing"),
        ({"security": "Unsupported"}, "Unsupported is not valid security mode"),
        ({"ip_config": "dhcp"}, "ip_config is missing"),
        ({"ip_config": {"ip_method": '%s"'}}, '%s" is not valid ip_method'),
        (static(), "Key gateway is missing"),
        (static(gateway="fe80::1"), "Address fe80::1 is not IPv4"),
        (static(mask="255.256.0.0"), "Unable to parse 255.256.0.0 as a valid ip"),
        (static(gateway=too_long), f"Unable to parse {too_long} as a valid ip"),
    ]:
        assert curl(device, "POST", "wifi/connect", WORKSHOP | changes) == error(400, text)
    assert curl(device, "POST", "wifi/connect") == error(400, "Key ssid is missing")


def test_bluetooth_is_enabled_paired_and_forgotten(device):
    wait_for(lambda: curl(device, "GET", "ble/status") == (200, {"status": "disabled"}), "BLE")
    assert curl(device, "POST", "ble/enable") == OK
    assert curl(device, "DELETE", "ble/pairing") == error(503, "Unable to remove pairing")
    device.control("POST", "/phone/connect")
    bond = device.board["ble_bond"]
    assert get(device, "ble/status") == {"status": "connected", "address": bond}
    assert curl(device, "DELETE", "ble/pairing") == OK
    assert (get(device, "ble/status"), device.board["ble_bond"]) == ({"status": "enabled"}, "")

    device.control("POST", "/radio/fault", json={"channel": "ble", "bytes": [[0, 0]]})
    assert curl(device, "POST", "ble/disable") == error(503, "Unable to stop BLE")
    assert curl(device, "GET", "ble/status") == error(503, "Unable to get BLE status")


def test_smart_home_is_paired_switched_and_reset(device):
    unavailable = error(503, "Smart home unavailable")
    fresh = {"fabric_count": 0, "latest_pairing_status": {"value": "never_started"}}
    assert get(device, "smart_home/pairing") == fresh
    device.set_board(matter_provisioned=False)
    assert curl(device, "POST", "smart_home/pairing") == unavailable
    device.set_board(matter_provisioned=True)

    codes = curl(device, "POST", "smart_home/pairing")[1]
    device.control("POST", "/matter/commission", json={"code": codes["qr_code"]})

    def latest():
        return get(device, "smart_home/pairing")["latest_pairing_status"]

    wait_for(lambda: latest()["value"] == "completed_successfully", "the controller")
    assert 0 < int(codes["available_until"]) // 1000 - latest()["timestamp"] <= 900

    assert curl(device, "POST", "smart_home/switch", {"state": 1}) == error(400, "Bad Request")
    assert curl(device, "POST", "smart_home/switch", {"startup": "never"}) == unavailable
    assert curl(device, "POST", "smart_home/switch", {"startup": "toggle"}) == OK
    assert get(device, "smart_home/switch") == {"state": False}
    get(device, "smart_home/pairing")  # queued behind the mode, which has left by its answer
    device.advance(10)
    with device.stopped():
        pass
    wait_for(lambda: curl(device, "GET", "smart_home/switch")[1] == {"state": True}, "the toggle")
    assert curl(device, "POST", "smart_home/switch", {"state": False}) == OK
    wait_for(lambda: not device.board["matter_on"], "the switch")

    assert curl(device, "DELETE", "smart_home/pairing") == OK
    device.advance_until(lambda: device.board["resets"] == 1)
    assert device.board["matter_fabrics"] == 0


def test_account_is_linked_by_pin_and_unlinked(broker):
    device = broker.device
    assert curl(device, "POST", "account/link") == error(400, "Not connected")
    assert get(device, "account/status") == {"status": "disconnected"}
    broker.connect(linked=False)
    assert get(device, "account/status") == {"status": "connected"}

    def creep():
        device.advance(1)
        time.sleep(0.02)

    with ThreadPoolExecutor() as pool:
        link = pool.submit(curl, device, "POST", "account/link")
        broker.expect("link/request")
        device.advance(3000)
        assert link.result() == error(503, "PIN request timeout")

        # In slow motion, so that a busy machine does not use up the 3 s.
        device.set_board(paused=True)
        link = pool.submit(curl, device, "POST", "account/link")
        wait_for(lambda: broker.messages("link/request")[1:], "the request", creep)
        broker.send("link/otp", {"code": 'A"1%', "expires_at": 1900000000})
        wait_for(link.done, "the PIN", creep)
        device.set_board(paused=False)
        assert link.result() == (200, {"code": 'A"1%', "expires_at": 1900000000})

    email = '"},\\@example.com'
    broker.send("link/token", ACCOUNT | {"email": email})
    broker.expect("state")
    info = {"linked": True, "id": "session-1", "email": email, "user_id": "user-1"}
    assert get(device, "account/info") == info
    assert curl(device, "POST", "account/link") == error(400, "Already linked")
    assert device.usb.get("/api/account").status == 405
    assert curl(device, "DELETE", "account") == OK
    assert get(device, "account/info") == {"linked": False}


def test_account_backend_is_checked_and_kept(device):
    config = {"server_url": "mqtt://10.0.2.2", "client_cert_type": "none"}
    assert curl(device, "PUT", "account/backend", config) == error(400, "Malformed request")
    config["ignore_server_cert"] = True
    wrong = config | {"server_url": "http://10.0.2.2"}
    assert curl(device, "PUT", "account/backend", wrong) == error(400, "Invalid value")
    assert curl(device, "PUT", "account/backend", config) == OK
    assert get(device, "account/backend") == config
