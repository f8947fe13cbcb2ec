"""Who may use the HTTP API: modes, the key, tokens, versions and script apps."""

import hashlib
import json
import re

import pytest
from harness.device import wait_for
from harness.http import stored_file
from harness.raw_http import RawConnection, head
from harness.shell import SERVICES_STARTED_S

ACCESS_FILE = "/ext/apps_data/web_server/access.json"
TOKEN_FILE = "/ext/apps_data/tokens/access.json"
TOKENS = "/api/access/tokens"
KEY = "7391846205"


def presenting(secret: str) -> dict:
    return {"headers": {"X-API-Token": secret}}


def admits(client, secret: str) -> bool:
    status = client.get("/api/status/power", **presenting(secret)).status
    assert status in (200, 403)
    return status == 200


def mint(device, name: str = "test") -> str:
    return device.usb.post(TOKENS, json={"name": name}).json()["token"]


def read(device, path: str) -> str:
    """Waits out a write of the file that is under way, such as the token store's flush."""
    return wait_for(lambda: stored_file(device.usb, path), f"{path} to be read").decode()


def restart_with(device, path: str, content) -> None:
    assert device.usb.post("/api/storage/write", params={"path": path}, json=content).status == 200
    device.reset()


def test_a_fresh_device_is_open_to_usb_only(online):
    assert online.usb.get("/api/status").status == 200
    refused = RawConnection(online.wifi, head("POST", "/api/name", Content_Length=9)).last_reply()
    assert (refused.status, refused.text) == (403, '{"error":"Forbidden"}\n')
    assert online.wifi.get("/api/status").status == 403
    assert online.wifi.post("/api/access?mode=enabled").status == 403
    assert online.wifi.request("OPTIONS", "/api/status").status == 200
    assert online.wifi.get("/api/version").text == '{"api_semver":"27.15.0"}\n'
    assert online.wifi.get("/api/access").text == '{"mode":"disabled","key_valid":false}\n'
    assert online.wifi.get("/api/transport").json() == {"type": "wifi"}
    assert online.usb.get("/api/transport").json() == {"type": "usb"}

    online.usb.post(f"/api/access?mode=disabled&key={KEY}")
    assert admits(online.usb, KEY) and not admits(online.wifi, KEY)
    assert not admits(online.usb, "0000")
    online.usb.post("/api/access?mode=enabled")
    assert online.wifi.get("/api/status").status == 200
    assert online.wifi.get("/api/status/%2e%2e/x").status == 403


def test_only_the_major_version_counts(device):
    statuses = {"27.99.1": 200, "27": 200, "28.0.0": 405, "283.0": 400, "v27": 400, "": 400}
    for version, status in statuses.items():
        headers = {"X-API-Sem-Ver": version}
        assert device.usb.get("/api/status", headers=headers).status == status, version
        assert device.usb.get("/api/version", headers=headers).status == 200

    upgrade = head("GET", "/api/name?x-api-sem-ver=28.0.0", Sec_WebSocket_Key="a")
    refused = RawConnection(device.usb, upgrade).last_reply()
    assert refused.json() == {"error": "Incompatible API version"}


def test_key_and_tokens_admit_wifi_clients_and_are_never_stored(online):
    for query in ["", "mode=open", "mode=key", "mode=key&key=123", f"mode=key&key={KEY}1"]:
        assert online.usb.post(f"/api/access?{query}").status == 400, query
    assert online.usb.post(f"/api/access?mode=key&key={KEY}").text == '{"result":"OK"}\n'
    kept, revoked = mint(online), mint(online)
    assert admits(online.wifi, revoked)
    assert online.usb.delete(f"{TOKENS}/{revoked[:8]}").status == 200

    online.expect_log("Connection success")
    for restart in (online.cut_power, online.reset):
        restart()
        online.expect_log("Connection success")
        assert admits(online.wifi, KEY) and admits(online.wifi, kept)
        for wrong in ("", revoked, KEY[:-1], kept + "A", kept.swapcase()):
            assert not admits(online.wifi, wrong), wrong

    _, rounds, salt, digest = json.loads(read(online, ACCESS_FILE))["access_key"].split("$")
    expected = hashlib.pbkdf2_hmac("sha256", KEY.encode(), bytes.fromhex(salt), int(rounds))
    assert digest == expected.hex()
    [stored] = json.loads(read(online, TOKEN_FILE))["tokens"]
    assert stored["token_hash"] == hashlib.sha256(kept.encode()).hexdigest()

    online.usb.post("/api/log_dump")
    texts = [read(online, path) for path in (ACCESS_FILE, TOKEN_FILE, "/ext/log.txt")]
    for secret in (KEY, kept, revoked):
        assert secret not in "".join(texts) + online.console


def last_uses(device) -> list[str] | None:
    stored = stored_file(device.usb, TOKEN_FILE)
    return stored and [token["last_used_at"] for token in json.loads(stored)["tokens"]]


def test_a_token_can_only_revoke_itself(device):
    # Uses reach the card once a period, which counts from when the timer thread first runs: only
    # after the start's work, which costs the device time.
    device.advance(SERVICES_STARTED_S * 1000)
    own, other = mint(device, 'my "phone"'), mint(device)
    assert re.fullmatch("[A-Za-z0-9]{32}", own)
    for method, path, status in [
        ("POST", TOKENS, 403),
        ("DELETE", TOKENS, 403),
        ("DELETE", f"{TOKENS}/{other[:8]}", 403),
        ("GET", f"{TOKENS}/{own[:8]}", 404),
    ]:
        reply = device.usb.request(method, path, json={"name": "x"}, **presenting(own))
        assert reply.status == status, (method, path)
    for path in (f"{TOKENS}/{other[:8]}/", f"{TOKENS}/unknown"):
        assert device.usb.delete(path).json() == {"error": "Not Found"}

    used, unused = device.usb.get(TOKENS).json()["tokens"]
    assert list(used) == ["short_id", "display_id", "name", "created_at", "last_used_at"]
    assert (used["display_id"], used["name"]) == (f"{own[:8]}…{own[-6:]}", 'my "phone"')
    assert int(used["last_used_at"]) >= int(used["created_at"]) > 0 == int(unused["last_used_at"])

    assert device.usb.delete(f"{TOKENS}/{own[:8]}", **presenting(own)).status == 200
    assert not admits(device.usb, own) and admits(device.usb, other)
    # A read of ours may hold the file just as the flush comes; that flush gives way, and the one
    # a period later writes the file.
    device.advance_until(lambda: last_uses(device) != ["0"], limit_ms=60_100)
    assert device.usb.delete(f"{TOKENS}/").status == 200
    assert json.loads(read(device, TOKEN_FILE)) == {"tokens": []}


def test_the_token_store_takes_no_more_than_it_can_read_back(device):
    assert device.usb.post(TOKENS, json={"name": 1}).status == 400
    tokens = [mint(device, "x" * 10_000) for _ in range(3)]
    assert device.usb.post(TOKENS, json={"name": "x" * 3000}).status == 400
    device.reset()
    assert all(admits(device.usb, token) for token in tokens)

    content = json.loads(read(device, TOKEN_FILE))
    del content["tokens"][1]["owner"]
    restart_with(device, TOKEN_FILE, content)
    assert device.usb.get(TOKENS).json() == {"tokens": []}
    device.expect_log("'tokens[i].owner' must be a string")


def test_a_setting_that_cannot_be_saved_is_reported_and_holds(device):
    assert device.usb.get("/api/access").status == 200
    device.set_board(card_fault="write_crc")
    reply = device.usb.post("/api/access?mode=enabled")
    assert (reply.status, reply.json()) == (508, {"error": "Failed to save settings"})
    assert device.usb.get("/api/access").json()["mode"] == "enabled"


@pytest.mark.parametrize("stored, mode, key_valid", [
    ({"access_mode": 2, "access_key": "135790"}, "key", True),
    ({"access_mode": 2, "access_key": "pbkdf2-sha256$128$00$00"}, "disabled", False),
    ({"access_mode": 257}, "disabled", False),
])
def test_stored_settings_are_checked(device, stored, mode, key_valid):
    restart_with(device, ACCESS_FILE, stored)
    assert device.usb.get("/api/access").json() == {"mode": mode, "key_valid": key_valid}
    assert admits(device.usb, "135790") == key_valid
    assert "135790" not in read(device, ACCESS_FILE)


def test_a_script_reaches_only_its_allowlist(device):
    for method, path, status in [
        ("GET", "/api/status/power", 200),
        ("GET", "/api/time/timezone", 200),
        ("GET", "/api/name", 200),
        ("GET", "/api/storage/status", 200),
        ("POST", "/api/name", 403),
        ("POST", "/api/wifi/connect", 403),
        ("POST", "/api/access?mode=enabled", 403),
        ("GET", TOKENS, 403),
        ("GET", "/api/screen?display=0", 403),
        ("GET", "/api/storagelist?path=/ext", 403),
        ("POST", "/api/assets/upload?application_name=a&file=b", 403),
        ("GET", "/api/storage/list?path=/ext", 400),
        ("POST", "/api/storage/write?path=/ext/data/a", 400),
    ]:
        reply = device.usb.request(method, path, headers={"x-zelpora-fetch": "JS"})
        assert reply.status == status, (method, path)
    device.expect_log("API request from JS, but no app is running")
