"""The state stream on /api/status/ws, seen by a real WebSocket client with a schema of its own."""

import asyncio
import base64
import json
import random
import re
import socket
import time

import pytest
import websockets
from harness.shell import Shell
from harness.device import wait_for
from harness.state_stream import StreamClient, decode, frame_pixels, kinds, publisher_ready

SNAPSHOT_KINDS = ["brightness", "power", "audio_volume", "matter", "auto_update_state", "timer",
                  "timer_profiles", "ble", "device_name", "timezone", "wifi", "frame"]
KEY = "7391846205"


def run(device, scenario):
    """Runs the scenario once the device streams."""

    async def ready_then_run():
        await publisher_ready(device.usb)
        return await scenario()

    return asyncio.run(ready_then_run())


def is_heartbeat(state) -> bool:
    return not state.updates and not state.HasField("error")


def update_of(state, kind):
    """The last update of that kind in the message, or None."""
    found = [update for update in state.updates if update.WhichOneof("state") == kind]
    return getattr(found[-1], kind) if found else None


def test_a_client_gets_nothing_until_it_asks_then_a_heartbeat_about_every_991_ms(device):
    device.go_dark()

    async def scenario():
        async with StreamClient(device.usb) as client:
            assert await client.next(1.5) is None
            await client.command(send="all")  # Not streaming yet: nothing happens.
            assert await client.next(0.5) is None
            await client.command(enable=True)
            first = await client.next()
            assert kinds(first) == ["frame"]  # A new transport gets the screen at once.
            beats = [await client.until(lambda state: True) for _ in range(4)]
            return beats

    beats = run(device, scenario)
    assert all(is_heartbeat(state) for state in beats), [kinds(state) for state in beats]
    gaps = [later.timestamp - earlier.timestamp for earlier, later in zip(beats, beats[1:])]
    assert all(900 <= gap <= 1100 for gap in gaps), gaps
    assert "bad request" in device.console


def still_screen(device) -> bytes:
    """The front display once it has stopped changing: the switch's app may still fade out."""
    def read():
        return base64.b64decode(device.usb.get("/api/screen", params={"display": 0}).body)

    last = read()
    for _ in range(50):
        time.sleep(0.2)
        screen = read()
        if screen == last:
            return screen
        last = screen
    raise AssertionError("the screen never held still")


def test_a_snapshot_holds_the_whole_state_and_the_screen_as_the_api_shows_it(device):
    device.go_dark()
    screen = still_screen(device)

    async def scenario():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            await client.next()
            started = time.monotonic()
            await client.command(send="all")
            snapshot = await client.until(lambda state: len(state.updates) > 1)
            return snapshot, time.monotonic() - started

    snapshot, _ = run(device, scenario)
    assert kinds(snapshot) == SNAPSHOT_KINDS
    frame = update_of(snapshot, "frame")
    assert (frame.width, frame.height, frame.pixel_format) == (72, 16, 0)
    assert frame_pixels(frame) == screen == still_screen(device)
    assert not update_of(snapshot, "matter").HasField("state")  # Never commissioned.
    assert update_of(snapshot, "auto_update_state").interval.end == 300
    profiles = update_of(snapshot, "timer_profiles").profiles
    assert [profile.name for profile in profiles] == ["vesk", "custom"]
    assert all(json.loads(profile.json.data) for profile in profiles)
    assert json.loads(update_of(snapshot, "timer").json.data)

    # A Bluetooth state that cannot be read is left out.
    device.control("POST", "/radio/fault", json={"channel": "ble", "bytes": [[0, 0]]})
    snapshot, _ = run(device, scenario)
    assert kinds(snapshot) == [kind for kind in SNAPSHOT_KINDS if kind != "ble"]


def test_a_fifth_client_gets_an_error_and_the_close_while_four_stream_on(device):
    async def scenario():
        clients = [StreamClient(device.usb) for _ in range(4)]
        for client in clients:
            await client.__aenter__()
            await client.command(enable=True)
        async with StreamClient(device.usb) as fifth:
            refusal = await fifth.next()
            with pytest.raises(websockets.ConnectionClosed) as closed:
                await fifth.ws.recv()
            assert closed.value.rcvd.code == 1013  # Try again later
        for client in clients:
            await client.until(is_heartbeat)
            await client.__aexit__()
        return refusal

    refusal = run(device, scenario)
    assert not refusal.updates
    assert (refusal.error.severity, refusal.error.cause) == (0, 0)  # FATAL, RESOURCE_LIMIT
    assert refusal.HasField("error")
    assert "No available websockets" in device.console


def test_wifi_clients_need_a_token_and_follow_the_battery(online):
    assert online.usb.post(f"/api/access?mode=key&key={KEY}").status == 200
    token = online.usb.post("/api/access/tokens", json={"name": "stream"}).json()["token"]

    async def scenario():
        with pytest.raises(websockets.InvalidStatusCode):
            async with StreamClient(online.wifi):
                pass
        async with StreamClient(online.wifi, token) as client:
            await client.command(enable=True)
            await client.command(send="all")
            snapshot = await client.until(lambda state: len(state.updates) > 1)

            await asyncio.to_thread(online.set_board, usb=False, battery_mv=3600)
            # The voltage and the charger's status are readings of their own, each in its update.
            power = await client.updates_until(
                "power",
                lambda power: power.known.battery_voltage_mv < 3700
                and power.known.battery_status == 0,  # DISCHARGING
                device=online, timeout=120, step_ms=1000)
            return snapshot, power.known

    snapshot, power = run(online, scenario)
    wifi = update_of(snapshot, "wifi")
    assert (wifi.active.ssid, wifi.active.security) == ("Workshop", 3)  # WPA2
    assert [address.address for address in wifi.ip_addresses] == ["10.0.2.15"]
    assert wifi.ip_addresses[0].method == 0  # DHCP
    assert power.battery_status == 0  # DISCHARGING
    assert power.usb_voltage_mv < 1000


@pytest.mark.parametrize("ip_config, method, addresses", [
    ({"ip_method": "dhcp"}, 0, ("0.0.0.0", "0.0.0.0", "0.0.0.0")),  # none yet
    ({"ip_method": "static", "address": "10.0.2.16", "mask": "255.255.255.0",
      "gateway": "10.0.2.2"}, 1, ("10.0.2.16", "10.0.2.2", "255.255.255.0")),
])
def test_joining_reports_the_method_that_the_network_is_joined_with(device, ip_config, method,
                                                                   addresses):
    body = {"ssid": "Workshop", "password": "workshop-wifi", "security": "WPA2",
            "ip_config": ip_config}

    async def scenario():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            reply = await asyncio.to_thread(device.usb.post, "/api/wifi/connect", json=body)
            assert reply.status == 200
            return await client.updates_until(
                "wifi", lambda wifi: wifi.HasField("active") and wifi.active.status == 1)

    joining = run(device, scenario)  # CONNECTING
    (address,) = joining.ip_addresses
    assert address.method == method
    assert (address.address, address.gateway, address.netmask) == addresses


class SilentProtocol(websockets.WebSocketClientProtocol):
    """Never answers a ping."""

    async def pong(self, data=b""):
        return None


def test_a_client_that_stops_answering_pings_is_closed_10_to_20_s_later(device):
    async def scenario():
        async with StreamClient(device.usb, create_protocol=SilentProtocol,
                                ping_interval=None) as client:
            started = time.monotonic()
            with pytest.raises(websockets.ConnectionClosed) as closed:
                while True:
                    await client.ws.recv()
            assert closed.value.rcvd.code == 1011
            return time.monotonic() - started

    assert 10 <= run(device, scenario) <= 21
    assert "WS message in invalid client state" not in device.console


def test_a_plain_get_of_the_stream_is_refused(device):
    reply = device.usb.get("/api/status/ws")
    assert reply.status == 405
    assert "GET" in reply.headers["Allow"]


def inputs(state) -> list:
    """The input events of a message, as (kind, value) pairs."""
    found = []
    for update in state.updates:
        if update.WhichOneof("state") != "input":
            continue
        event = update.input
        kind = event.WhichOneof("event")
        if kind == "encoder_event":
            found.append(("encoder", event.encoder_event.delta))
        elif kind == "button_event":
            found.append((event.button_event.button, event.button_event.action))
        else:
            found.append(("switch", event.switch_event.position))
    return found


async def collect_inputs(client, device, count: int) -> list:
    events = []
    while len(events) < count:
        state = await client.until(lambda state: inputs(state), device=device)
        events += inputs(state)
    return events


def test_each_kind_comes_from_its_source(device):
    async def scenario():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            call = asyncio.to_thread

            assert (await call(device.usb.post, "/api/name", json={"name": "Desk"})).status == 200
            await client.updates_until("device_name", lambda name: name.name == "Desk")

            await call(device.usb.post, "/api/display/brightness", params={"value": 40})
            brightness = await client.updates_until("brightness", lambda b: b.HasField("manual"))
            assert brightness.manual.brightness == 40

            await call(device.usb.post, "/api/audio/volume", params={"volume": 25, "silent": 1})
            await client.updates_until("audio_volume", lambda volume: volume.volume == 25)

            await call(device.usb.post, "/api/time/timezone", params={"timezone": "Berlin"})
            zone = await client.updates_until("timezone", lambda zone: zone.name == "Berlin")
            assert (zone.offset, zone.abbr) in [(60, "CET"), (60, "CEST")]

            profile = json.loads((await call(device.usb.get, "/api/vesk/profiles/custom")).body)
            profile["profile_timestamp_ms"] += 1000
            await call(device.usb.put, "/api/vesk/profiles/custom", json=profile)
            profiles = await client.updates_until("timer_profiles", lambda update: True,
                                                  device=device)
            stored = json.loads(profiles.profiles[1].json.data)
            assert stored["profile_timestamp_ms"] == profile["profile_timestamp_ms"]

            await call(device.turn, 1)
            await call(device.turn, -1)
            assert await collect_inputs(client, device, 2) == [("encoder", 1), ("encoder", -1)]
            for number, button in enumerate(["ok", "back", "start"]):
                await call(device.press, button)
                assert await collect_inputs(client, device, 2) == [(number, 0), (number, 1)]
            for position, name in [(1, "custom"), (3, "apps"), (4, "settings"), (2, "off"),
                                   (0, "vesk")]:
                await call(device.set_board, switch=name)
                assert await collect_inputs(client, device, 1) == [("switch", position)]


    run(device, scenario)


NOT_UTF8 = b"Caf\xe9 \xff\xfe"


def is_connected(wifi) -> bool:
    return wifi.HasField("active") and wifi.active.status == 0  # CONNECTED


def test_wifi_bluetooth_matter_and_the_timer_come_from_the_radio_and_the_timer(device):
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    device.advance_until(lambda: device.board["ble"] == "advertising")
    device.skip_greeting()
    point = b'{"access_points":{"%s":{"passphrase":"cafe-wifi-1","security":"wpa2"}}}' % NOT_UTF8
    device.control("POST", "/board", data=point)

    def connect(ssid: bytes, password: bytes):
        body = b'{"ssid":"%s","password":"%s","security":"WPA2","ip_config":{"ip_method":"dhcp"}}'
        return device.usb.post("/api/wifi/connect", data=body % (ssid, password)).status

    def commission():
        with Shell(device) as shell:
            shell.send("matter\r")
            shell.read_until(b"matter>: ")
            shell.send("comm\r")
            code = shell.text_until(b"matter>: ").split("Manual pairing code : ")[1][:11]
        device.control("POST", "/matter/commission", json={"code": code})

    async def scenario():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            call = asyncio.to_thread

            assert await call(connect, b"Workshop", b"workshop-wifi") == 200
            joined = await client.updates_until("wifi", is_connected)
            assert joined.active.ssid == "Workshop"
            assert joined.active.bssid.count(":") == 5 and joined.active.channel == 6
            assert joined.ip_addresses[0].address == "10.0.2.15"
            assert (await call(device.usb.post, "/api/wifi/disconnect")).status == 200
            await client.updates_until("wifi", lambda wifi: wifi.HasField("inactive"))
            assert await call(connect, NOT_UTF8, b"cafe-wifi-1") == 200
            odd = await client.updates_until("wifi", is_connected)
            assert odd.active.ssid == "Caf\ufffd \ufffd\ufffd"

            await call(device.control, "POST", "/phone/connect")
            ble = await client.updates_until("ble", lambda ble: ble.status == 5, device=device)
            assert ble.remote_address == "02:00:00:F0:4E:01"

            await call(commission)
            matter = await client.updates_until("matter", lambda m: m.fabric_count == 1,
                                                device=device, timeout=30)
            assert matter.HasField("state") and matter.state.timestamp > 0

            await call(device.press, "start")
            timer = await client.updates_until("timer", lambda timer: True, device=device)
            assert json.loads(timer.json.data)

    run(device, scenario)


def test_twenty_changes_in_a_second_reach_a_client_as_at_most_eleven_messages(device):
    device.go_dark()
    values = list(range(30, 50))

    def change_brightness():
        started = time.monotonic()
        for value in values:
            device.usb.post("/api/display/brightness", params={"value": value})
        return time.monotonic() - started

    async def scenario():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            first = await client.next()  # Opens the transport's first window.
            took = await asyncio.to_thread(change_brightness)
            messages = [first]
            while messages[-1].timestamp < first.timestamp + 2500:
                messages.append(await client.until(lambda state: True))
            return took, messages

    took, messages = run(device, scenario)
    assert took < 0.9, "the changes did not fit one window"
    in_window = [state for state in messages if state.timestamp < first_of(messages) + 995]
    after = [state for state in messages if state.timestamp >= first_of(messages) + 995]
    assert len(in_window) <= 11
    assert update_of(after[0], "brightness").manual.brightness == values[-1]
    assert not any(update_of(state, "brightness") for state in after[1:])


def first_of(messages) -> int:
    return messages[0].timestamp


def test_a_client_paused_by_its_backlog_gets_what_waited_once_it_drains(device):
    async def scenario():
        # Small buffers, so that the backlog soon reaches the device.
        async with StreamClient(device.usb, max_queue=1, read_limit=1024, close_timeout=1) as client:
            client.ws.transport.get_extra_info("socket").setsockopt(
                socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
            await client.command(enable=True)
            for _ in range(16):  # The front display animates; pings wait behind the frames.
                await asyncio.to_thread(device.advance, 500)
            await asyncio.to_thread(device.usb.post, "/api/display/brightness",
                                    params={"value": 33})
            await asyncio.to_thread(device.advance, 500)
            # Reading again drains the backlog; what changed meanwhile follows.
            return await client.updates_until("brightness", lambda b: b.manual.brightness == 33,
                                              device=device, timeout=30)

    run(device, scenario)
    # Had the backlog not paused the publisher, the client's queue would have overflowed.
    assert "update skipped" not in device.console


def free_heap(shell) -> int:
    return int(re.search(r"Free heap size: (\d+)", shell.run("free"))[1])


async def snapshot_when_there_is_room(device):
    """A snapshot for a new client. Clients that have just vanished may still hold their slots
    until the device has seen them go; it turns the newcomer away with 1013, and it tries again."""
    while True:
        try:
            async with StreamClient(device.usb) as client:
                await client.command(enable=True)
                if (await client.next()).HasField("error"):
                    continue
                await client.command(send="all")
                return await client.until(lambda state: len(state.updates) > 1)
        except websockets.ConnectionClosed as closed:
            if closed.rcvd is None or closed.rcvd.code != 1013:
                raise


def test_clients_that_vanish_mid_message_leave_nothing_behind(device):
    """Random clients that ask for snapshots and drop their connections mid-stream, from a fixed
    seed, while the front display animates."""
    choose = random.Random(1229)

    async def scenario():
        clients = []
        for _ in range(200):
            action = choose.randrange(4)
            try:
                if action == 0 and len(clients) < 4:
                    client = StreamClient(device.usb, close_timeout=0.1)
                    await client.__aenter__()
                    clients.append(client)
                    await client.command(enable=True)
                elif action == 1 and clients:
                    await choose.choice(clients).command(send="all")
                elif action == 2 and clients:
                    clients.pop(choose.randrange(len(clients))).ws.transport.abort()
                else:
                    await asyncio.sleep(choose.random() * 0.05)
            except websockets.ConnectionClosed as closed:
                # Turned away while a client that had just vanished still held its slot.
                assert closed.rcvd is not None and closed.rcvd.code == 1013
                clients = [client for client in clients if client.ws.open]
        for client in clients:
            client.ws.transport.abort()
        return await snapshot_when_there_is_room(device)

    with Shell(device) as shell:
        run(device, scenario)  # Once, for what the first streams leave to the next.
        before = free_heap(shell)
        snapshot = run(device, scenario)
        # Another service may be half-way through some work of its own at any one instant.
        device.advance_until(lambda: free_heap(shell) > before - 1024)
    assert kinds(snapshot) == SNAPSHOT_KINDS


class Churn:
    """Random use of the stream over all three transports, from a fixed seed: WebSocket clients
    come, read or stop reading, ask for snapshots and vanish; the cloud starts, changes and stops
    streams with short expiries; the phone connects and goes mid-message; the sources change and
    the shell injects keys, Right and Left too."""

    KEYS = ["InputKeyRight", "InputKeyLeft", "InputKeyUp", "InputKeyDown"]
    TYPES = ["InputTypePress", "InputTypeRelease", "InputTypeShort", "InputTypeRepeat"]
    STREAM_TO = ["-D", "publish", "response-topic", "sessions/session-1/up/v1/stream"]

    def __init__(self, cloud, shell, seed: int):
        self.cloud = cloud
        self.device = cloud.device
        self.shell = shell
        self.choose = random.Random(seed)
        self.clients = []  # (client, reads)
        self.phone = False

    async def run(self, operations: int) -> None:
        for _ in range(operations):
            try:
                await self.step(self.choose.randrange(100))
            except websockets.ConnectionClosed:
                # The device turned a client away while an aborted one still held its slot, or
                # closed one that had stopped reading, and with it answering pings.
                self.clients = [entry for entry in self.clients if entry[0].ws.open]

    async def step(self, action: int) -> None:
        choose = self.choose
        if action < 12 and len(self.clients) < 4:
            client = StreamClient(self.device.usb, close_timeout=0.1, max_queue=2, read_limit=2048)
            await client.__aenter__()
            self.clients.append([client, choose.random() < 0.5])
            await client.command(enable=True)
        elif action < 24 and self.clients:
            client, _ = self.clients.pop(choose.randrange(len(self.clients)))
            client.ws.transport.abort()
        elif action < 36 and self.clients:
            entry = choose.choice(self.clients)
            entry[1] = not entry[1]  # A client that stops reading pauses its transport.
        elif action < 44 and self.clients:
            await choose.choice(self.clients)[0].command(send="all")
        elif action < 48 and self.clients:
            await choose.choice(self.clients)[0].command(enable=choose.random() < 0.5)
        elif action < 62:
            value = choose.randrange(101)
            await asyncio.to_thread(self.device.usb.post, "/api/display/brightness",
                                    params={"value": value})
        elif action < 70:
            line = f"input send {choose.choice(self.KEYS)} {choose.choice(self.TYPES)}"
            assert "Usage" not in await asyncio.to_thread(self.shell.run, line)
        elif action < 76:
            self.phone = not self.phone
            await asyncio.to_thread(self.device.control, "POST",
                                    "/phone/connect" if self.phone else "/phone/disconnect")
        elif action < 80:
            await asyncio.to_thread(self.stream_request, choose.randrange(4))
        else:
            await asyncio.sleep(choose.random() * 0.02)
        await self.read()

    def stream_request(self, kind: int) -> None:
        """Stops the cloud's stream, or starts it or changes its limits, expiring within 3 s."""
        if kind == 0:
            self.cloud.send("stream-request", "", *self.STREAM_TO)
            return
        limits = {"max_count": self.choose.randrange(4), "interval_s": self.choose.random() * 2}
        expiry = ["-D", "publish", "message-expiry-interval", str(self.choose.randrange(1, 4))]
        self.cloud.send("stream-request", {"message_limits": limits}, *self.STREAM_TO, *expiry)

    async def read(self) -> None:
        """What the reading clients have received so far."""
        for client, reads in self.clients:
            while reads and client.ws.messages:
                decode(await client.ws.recv())

    async def end(self) -> None:
        for client, _ in self.clients:
            client.ws.transport.abort()
        self.clients = []
        if self.phone:
            self.device.control("POST", "/phone/disconnect")
            self.phone = False
        self.cloud.send("stream-request", "", *self.STREAM_TO)


def test_clients_of_all_three_transports_vanishing_mid_message_leave_nothing_behind(broker):
    device = broker.device
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    broker.connect()
    device.advance_until(lambda: device.board["ble"] == "advertising")

    with Shell(device) as shell:
        async def churn(seed: int, operations: int) -> None:
            await publisher_ready(device.usb)
            use = Churn(broker, shell, seed)
            await use.run(operations)
            await use.end()

        # Once, for what the first streams leave to the services' queues and buffers.
        asyncio.run(churn(1, 500))
        device.advance(3000)
        before = free_heap(shell)
        asyncio.run(churn(20261229, 10_000))
        device.advance_until(lambda: free_heap(shell) > before - 1024)

    # Each transport still streams.
    async def snapshot():
        async with StreamClient(device.usb) as client:
            await client.command(enable=True)
            await client.command(send="all")
            return await client.until(lambda state: len(state.updates) > 1)

    assert kinds(asyncio.run(snapshot())) == SNAPSHOT_KINDS
    streamed = len(broker.payloads("stream"))
    broker.send("stream-request", "{}", *Churn.STREAM_TO)
    wait_for(lambda: len(broker.payloads("stream")) > streamed, "the cloud's stream")
    decode(broker.payloads("stream")[-1])
    device.control("POST", "/phone/notifications")
    device.control("POST", "/phone/connect")
    device.advance_until(lambda: any(item["name"] == "hm10_tx" for item in
                                     device.control("POST", "/phone/notifications").json()))
