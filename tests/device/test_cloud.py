"""The cloud link against mosquitto and, for what that will not do, a scripted broker."""

import asyncio
import json
import os
import random
import re
import signal
import socket
import subprocess
from pathlib import Path

import pytest
from harness.cloud import ACCOUNT, GATEWAY, STATE, Cloud, CloudClient, configure
from harness.device import wait_for
from harness.http import PATIENCE_S
from harness.prober import Prober
from harness.state_stream import StreamClient, publisher_ready


def saved_state(device) -> dict:
    return json.loads(device.image.read(STATE))["values"]


def await_log(device, text: str) -> None:
    wait_for(lambda: device.logged(text), text)


def test_cloud_link_survives_a_restart_until_it_is_gone(broker):
    device = broker.device
    broker.connect(linked=False)
    online = broker.messages("presence")[0]
    assert re.fullmatch("devices/[0-9a-f]{24}/up/v1/presence", online["topic"])
    assert re.fullmatch(
        r'{"firmware_version":"[^"]+","api_version":"27.15.0","status":"online"}', online["payload"]
    )
    serial = online["topic"].split("/")[1]
    login = rf"as (zelpora-[0-9a-f]{{16}}) \(p5, c1, k600, u'Zelpora device {serial}'\)"

    broker.send("link/token", ACCOUNT)
    will = broker.expect("presence")
    assert (will["payload"], will["qos"], will["retain"]) == ('{"status":"offline"}', 1, 0)
    broker.expect_online()
    assert broker.expect("state")["topic"] == "sessions/session-1/up/v1/state"

    with device.stopped():
        assert saved_state(device) == {"client_id": re.search(login, broker.log)[1], **ACCOUNT}
    broker.expect_online()
    broker.expect("state")

    broker.send("gone", {})
    broker.expect_online()
    with device.stopped():
        assert saved_state(device)["token"] == ""
    broker.expect_online()
    ids = re.findall(login, broker.log)
    assert ids[0] == ids[1] == ids[2] and len(set(ids[2:])) == 3


@pytest.mark.parametrize(
    "trusted, config, outcome",
    [
        (False, {}, "Certificate verification failed"),
        (False, {"ignore_server_cert": True}, "MQTT Connected"),
        (True, {"client_cert_type": "none"}, "MQTT Connection closed"),
    ],
)
def test_cloud_and_device_check_each_other(broker, trusted, config, outcome):
    roots = broker.root if trusted else ""
    configure(broker.device, broker.url, linked=True, roots=roots, **config)
    await_log(broker.device, outcome)
    assert ("as zelpora-1 " in broker.log) == (outcome == "MQTT Connected")


def test_cloud_certificate_must_name_the_host(broker):
    # The same address to the resolver, but another name to the certificate check.
    url = broker.url.replace(GATEWAY, GATEWAY.replace(".0.", ".00."))
    configure(broker.device, url, linked=True, roots=broker.root)
    await_log(broker.device, "Certificate verification failed")


@pytest.fixture
def server():
    with socket.create_server(("127.0.0.1", 0)) as listener:
        listener.settimeout(PATIENCE_S)
        yield listener


def accept(server):
    peer = server.accept()[0]
    peer.settimeout(PATIENCE_S)
    with peer:
        return peer.makefile("rwb")


def read_packet(peer) -> tuple[int, bytes]:
    kind, size, shift = peer.read(1)[0] >> 4, 0, 0
    while True:
        byte = peer.read(1)[0]
        size, shift = size | (byte & 0x7F) << shift, shift + 7
        if byte < 0x80:
            return kind, peer.read(size)


def answer(peer, packet: str) -> None:
    peer.write(bytes.fromhex(packet))
    peer.flush()


def test_cloud_refusals_and_pings(device, server):
    configure(device, f"mqtt://{GATEWAY}:{server.getsockname()[1]}", linked=True)

    with accept(server) as peer:
        login = read_packet(peer)[1]
        # User, password, will of QoS 1, clean start; 600 s; the client id; a will delay of 0.
        assert login.startswith(b"\0\4MQTT\5\xce\x02\x58\0\0\x09zelpora-1\5\x18\0\0\0\0")
        assert login.endswith(b"\0\x10the-secret-token")
        answer(peer, "2003 00 88 00")
        await_log(device, "MQTT Connect error, code 0x88")

    with accept(server) as peer:
        read_packet(peer)
        answer(peer, "2003 00 00 00  9004 0003 00 87")
        await_log(device, "Outdated or invalid credentials, resetting")

    with accept(server) as peer:
        login = read_packet(peer)[1]
        assert b"zelpora-1\5" not in login and b"secret" not in login
        answer(peer, "2003 00 00 00  c000")
        subscribe, publish, ping, pong = 8, 3, 12, 13
        assert [read_packet(peer)[0] for _ in range(4)] == [subscribe, subscribe, publish, pong]
        device.go_dark()
        device.advance(600_000)
        assert read_packet(peer)[0] == ping


def test_cloud_login_is_not_sent_when_tls_cannot_be_set_up(device, server):
    url = f"mqtts://{GATEWAY}:{server.getsockname()[1]}"
    configure(device, url, linked=True, client_cert_type="custom")
    with accept(server) as peer:
        assert peer.read() == b""
    await_log(device, "Failed to load client certificates")


def test_the_cloud_uses_the_api_and_the_state_stream_over_mqtt(cloud):
    reply_to = ["-D", "publish", "response-topic", "sessions/session-1/up/v1/reply"]
    version = "GET /api/version HTTP/1.1\r\n\r\n"
    cloud.send("http-request", version, *reply_to, "-D", "publish", "correlation-data", "c-1")
    reply = cloud.expect("reply")
    assert reply["payload"].startswith("HTTP/1.1 200 OK\r\n")
    assert reply["payload"].endswith('{"api_semver":"27.15.0"}\n')
    assert reply["properties"]["correlation-data"] == "c-1"
    for blocked in ["post /api/wifi/disconnect", "POST /api/wifidisconnect", "DELETE /api/apps"]:
        request = version + blocked + " HTTP/1.1\r\n\r\n"
        cloud.send("http-request", request, *reply_to, "-D", "publish", "correlation-data", "c-2")
        assert cloud.expect("reply")["payload"] == "HTTP/1.1 422 Unprocessable Entity\r\n\r\n"

    stream_to = ["-D", "publish", "response-topic", "sessions/session-1/up/v1/stream"]
    cloud.send("stream-request", {"message_limits": {"max_count": 0, "interval_s": 1}}, *stream_to)
    wait_for(lambda: len(cloud.payloads("stream")) >= 3, "three messages of the stream")
    for message in cloud.payloads("stream"):
        decoded = subprocess.run(["protoc", "--decode_raw"], input=message, capture_output=True)
        assert decoded.returncode == 0 and decoded.stdout.startswith(b"1: 0x"), decoded.stderr
    cloud.send("stream-request", "", *stream_to)
    await_log(cloud.device, "[MqttStreaming] Stop")


def test_the_broker_ends_with_its_input_whatever_its_observers_do(broker):
    # A stopped process heeds no SIGTERM, as one that deadlocks in its handler of it.
    observers = broker.observers
    assert len(observers) == 2
    os.kill(observers[0], signal.SIGSTOP)
    broker.stop()
    assert not any(Path(f"/proc/{pid}").exists() for pid in observers)


def test_a_lost_broker_ends_the_state_stream(cloud):
    cloud.send("stream-request", "{}", "-D", "publish", "response-topic",
               "sessions/session-1/up/v1/stream")
    wait_for(lambda: cloud.payloads("stream"), "the stream")
    cloud.stop()
    await_log(cloud.device, "Connection lost")
    await_log(cloud.device, "[MqttStreaming] Stop")


VERSION = b"GET /api/version HTTP/1.1\r\n\r\n"


def correlations() -> list[bytes]:
    """Every length from 1 to 64 and, across them, every byte value, zeros first, inside and last;
    and those that went wrong: text with a zero in it, and ids that begin with one."""
    cases = [bytes((length * 37 + at * 11) % 256 for at in range(length)) for length in range(1, 65)]
    return cases + [b"ab\x00cd", b"\x00", b"\x00" * 16, b"\x00" + bytes(range(1, 16)), b"id\x00"]


def test_correlation_data_comes_back_byte_for_byte(cloud):
    cases = correlations()
    assert set(b"".join(cases)) == set(range(256))
    with CloudClient(cloud) as client:
        for start in range(0, len(cases), 16):  # Batches that the proxy takes without refusing.
            batch = cases[start:start + 16]
            for correlation in batch:
                client.request(VERSION, correlation)
            client.await_answers(batch)
    assert sorted(client.answers) == sorted(cases)
    for correlation, payloads in client.answers.items():
        assert len(payloads) == 1 and payloads[0].startswith(b"HTTP/1.1 200 OK\r\n"), correlation


@pytest.mark.parametrize("request_line, count", [
    (b"GET /api/status HTTP/1.1\r\n\r\n", 100),
    (VERSION, 100),
    (VERSION, 400),  # More than wait for replay: the rest are refused, never left unanswered.
])
def test_a_burst_of_proxied_requests_is_answered_whole_and_turns_no_local_client_away(
        streaming_everywhere, request_line, count):
    cloud, device = streaming_everywhere, streaming_everywhere.device

    async def scenario():
        await publisher_ready(device.usb)
        async with StreamClient(device.usb) as local:
            await local.command(enable=True)
            with Prober(device.usb) as prober, CloudClient(cloud) as client:
                ids = [b"burst-%d" % index for index in range(count)]
                for correlation in ids:
                    await asyncio.to_thread(client.request, request_line, correlation)
                answers = await asyncio.to_thread(client.await_answers, ids)
            assert await local.until(lambda state: True)  # Still streaming.
            return prober, answers, ids

    prober, answers, ids = asyncio.run(scenario())
    print(f"worst GET /api/version during the burst: {prober.worst_ms:.0f} ms wall time over "
          f"{len(prober.waits_ms)} probes")
    statuses = {correlation: answers[correlation][0].split(b"\r\n")[0] for correlation in ids}
    replayed = list(statuses.values()).count(b"HTTP/1.1 200 OK")
    print(f"{replayed} of {count} replayed")
    # Each answered once: replayed, or refused at once in a form that the cloud can retry on.
    assert all(len(answers[correlation]) == 1 for correlation in ids)
    assert set(statuses.values()) <= {b"HTTP/1.1 200 OK", b"HTTP/1.1 508 Resource Limit Reached"}
    assert replayed >= min(count, 128)
    assert prober.failures == []
    for sign in ["Overload: pool", "socket():", "Failed to process request", "dropped"]:
        assert sign not in device.console


def test_a_large_response_is_published_whole(cloud):
    content = random.Random(5).randbytes(100_000)
    assert cloud.device.usb.post("/api/storage/write?path=/ext/large.bin", data=content).status \
        == 200
    with CloudClient(cloud) as client:
        client.request(b"GET /api/storage/read?path=/ext/large.bin HTTP/1.1\r\n\r\n", b"large")
        (reply,) = client.await_answers([b"large"])[b"large"]
    head, body = reply.split(b"\r\n\r\n", 1)
    assert head.startswith(b"HTTP/1.1 200 OK\r\n")
    assert body == content


def test_a_response_that_the_broker_would_not_take_is_answered_with_an_error(device, tmp_path):
    cloud = Cloud(device, tmp_path / "broker", max_packet_size=20_000)
    try:
        cloud.connect()
        content = bytes(30_000)
        assert device.usb.post("/api/storage/write?path=/ext/large.bin", data=content).status == 200
        with CloudClient(cloud) as client:
            client.request(b"GET /api/storage/read?path=/ext/large.bin HTTP/1.1\r\n\r\n", b"big")
            client.request(VERSION, b"small")
            answers = client.await_answers([b"big", b"small"])
        assert answers[b"big"] == [b"HTTP/1.1 502 Bad Gateway\r\n\r\n"]
        assert answers[b"small"][0].startswith(b"HTTP/1.1 200 OK\r\n")
        assert mqtt_connected(device)
    finally:
        cloud.stop()


def mqtt_connected(device) -> bool:
    return "MQTT Connected" in device.console and device.console.count("MQTT Connected") == 1
