"""Every JSON body of the HTTP API is one value of the declared form, or is refused whole."""

import asyncio
import json

import pytest
from harness.device import wait_for
from harness.state_stream import StreamClient, publisher_ready

BAD = (400, "Bad Request")
SMART_HOME_UNAVAILABLE = (503, "Smart home unavailable")
WIFI = {"ssid": "Workshop", "password": "x", "security": "WPA2", "ip_config": {"ip_method": "dhcp"}}
STATIC = {"ip_method": "static", "address": "10.0.2.20", "mask": "255.255.255.0"}
BOX = {"id": "a", "type": "rectangle", "width": 8, "height": 8}
DRAW = {"application_name": "json", "elements": [BOX]}


MISSING_APPLICATION = (400, "Missing application_name")
INVALID_PATH = (400, "Invalid path")
MALFORMED = (400, "body contains malformed JSON")


def text(value) -> bytes:
    return json.dumps(value).encode()


def drawing(**box) -> bytes:
    return text(DRAW | {"elements": [BOX | box]})


def invalid(field: str, must: str) -> tuple[int, str]:
    return 400, f"elements[0].{field} value is invalid; must {must}"


# What each request is refused with: a member of another type is no better than an unknown value,
# and text after the value is no part of the request. A body that nests one level deeper than a
# member of the wrong kind takes is refused as one that is no JSON.
REFUSED = {
    ("POST", "/api/name"): [
        (b'{"name":"Front desk"}{"name":"Front desk"}', BAD),
        (b'{"name":"Front desk"},', BAD),
        (b'{"name":"Front desk"} x', BAD),
        (text({"name": 5}), BAD),
        (text({"name": None}), BAD),
    ],
    ("POST", "/api/smart_home/switch"): [
        (text({"state": True, "startup": ["last"]}), SMART_HOME_UNAVAILABLE),
        (text({"state": True, "startup": 3}), SMART_HOME_UNAVAILABLE),
        (text({"state": "true", "startup": "last"}), BAD),
        (text({"state": None}), BAD),
        (b'{"state":true}{"state":false}', BAD),
        (text({"state": True, "startup": [["last"]]}), BAD),
    ],
    ("POST", "/api/audio/play"): [
        (text({"application_name": ["a"], "stock_path": "a/bell.snd"}), MISSING_APPLICATION),
        (text({"application_name": "a", "path": 5, "stock_path": "a/bell.snd"}), INVALID_PATH),
        (text({"application_name": "a", "stock_path": {"a": "b"}}), (400, "Wrong file name")),
        (b'{"application_name":"a","stock_path":"a/bell.snd"}]', MISSING_APPLICATION),
        (text({"application_name": "a", "stock_path": [{"a": "b"}]}), MISSING_APPLICATION),
    ],
    ("POST", "/api/access/tokens"): [
        (text({"name": 12}), BAD),
        (b'{"name":"phone"}"', BAD),
    ],
    ("POST", "/api/update/autoupdate"): [
        (text({"is_enabled": "true"}), BAD),
        (text({"interval_start": 300}), BAD),
        (b'{"is_enabled":true}{}', BAD),
    ],
    ("POST", "/api/wifi/connect"): [
        (text(WIFI | {"ssid": 5}), (400, "Key ssid is missing")),
        (text(WIFI | {"password": True}), (400, "Key password is missing")),
        (text(WIFI | {"security": 2}), (400, "2 is not valid security mode")),
        (text(WIFI | {"ip_config": "dhcp"}), (400, "ip_config is missing")),
        (
            text(WIFI | {"ip_config": {"ip_method": ["dhcp"]}}),
            (400, '["dhcp"] is not valid ip_method'),
        ),
        (
            text(WIFI | {"ip_config": STATIC | {"gateway": 1}}),
            (400, "Unable to parse 1 as a valid ip"),
        ),
        (text(WIFI) + b"x", (400, "Key ssid is missing")),
        (
            text(WIFI | {"ip_config": {"ip_method": [["dhcp"]]}}),
            (400, "Key ssid is missing"),
        ),
    ],
    ("POST", "/api/display/draw"): [
        (text(DRAW) + b",", MALFORMED),
        (text(DRAW | {"priority": "90"}), (400, "priority must be a number")),
        (text(DRAW | {"application_name": 1}), MISSING_APPLICATION),
        (drawing(x="3"), invalid("x", "be a number")),
        (drawing(timeout="5"), invalid("timeout", "be a number")),
        (drawing(radius=[1]), invalid("radius", "be a number")),
        (
            drawing(type="animation", stock_path="a/b.anim", loop=1),
            invalid("loop", "be true or false"),
        ),
    ],
    ("DELETE", "/api/display/draw"): [
        (text({"application_name": "json"}) + b"}", MALFORMED),
    ],
}


WATCHED = [
    "/api/name",
    "/api/smart_home/switch",
    "/api/update/autoupdate",
    "/api/vesk/snapshot",
    "/api/vesk/profiles/custom",
]


@pytest.fixture
def before(device):
    """What the refused requests must leave as it was, once the switch is known: until the
    co-processor's first report, some hundred ms after start-up, the smart home is unavailable."""
    wait_for(lambda: device.usb.get("/api/smart_home/switch").status == 200, "the switch's state")
    return {path: device.usb.get(path).body for path in WATCHED}


def test_bodies_of_another_form_are_refused_and_change_nothing(device, before):
    def answer(method: str, path: str, body: bytes) -> tuple[int, str]:
        reply = device.usb.request(method, path, data=body)
        return reply.status, reply.json().get("error")

    answers = {
        (method, path): [(body, answer(method, path, body)) for body, _ in cases]
        for (method, path), cases in REFUSED.items()
    }
    assert answers == REFUSED

    for path in ["/api/vesk/snapshot", "/api/vesk/profiles/custom"]:
        form = before[path]
        reply = device.usb.put(path, data=form + b"]")
        assert reply.status == 400, path
        assert device.usb.put(path, data=form + b" \r\n").status == 200, path
        # A member that the timer skips may nest as deep as its own documents, and no deeper.
        assert device.usb.put(path, data=b'{"unread":[[0]],' + form[1:]).status == 200, path
        assert device.usb.put(path, data=b'{"unread":[[[0]]],' + form[1:]).status == 400, path
    assert {path: device.usb.get(path).body for path in before} == before


def test_the_declared_forms_still_pass(device):
    assert device.usb.post("/api/name", data=b' {"name":"Front desk"}\r\n').status == 200
    assert device.usb.post("/api/display/draw", json=DRAW | {"priority": None}).status == 200
    assert device.usb.request("DELETE", "/api/display/draw", data=b"").status == 200


def test_a_status_stream_message_of_another_form_does_nothing(device):
    device.go_dark()

    async def scenario():
        await publisher_ready(device.usb)
        async with StreamClient(device.usb) as client:
            for message in ['{"enable":"true"}', '{"enable":true}x', '{"enable":true,"send":1}']:
                await client.ws.send(message)
                assert await client.next(1.0) is None, message
            await client.ws.send('{"enable":true} ')
            assert await client.next() is not None

    asyncio.run(scenario())
