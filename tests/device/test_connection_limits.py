"""Slow and many clients on one network against the servers' answers on the other."""

from contextlib import ExitStack

import pytest
from harness.raw_http import RawConnection
from harness.shell import Shell, comes_back, threads_and_free_heap
from harness.slow_clients import slow_bodies, slow_heads, worst_answer_ms

WORST_ANSWER_MS = 100


@pytest.fixture
def closed_wifi(online):
    """On Wi-Fi with its API closed: every request over Wi-Fi gets 403."""
    assert online.usb.post("/api/access?mode=disabled").status == 200
    assert online.wifi.get("/api/status").status == 403
    return online


@pytest.mark.parametrize("stormed, probed", [("wifi", "usb"), ("usb", "wifi")])
def test_slow_heads_on_one_network_delay_no_answer_on_the_other(closed_wifi, stormed, probed):
    device = closed_wifi
    with Shell(device) as shell:
        for count in [50, 100, 200, 500]:
            with comes_back(device, shell):
                with slow_heads(device.ports[f"{stormed}_http"], count):
                    worst_ms = worst_answer_ms(device, getattr(device, probed))
                assert worst_ms <= WORST_ANSWER_MS, f"{count} slow heads: {worst_ms} ms"


@pytest.mark.parametrize("stormed, probed", [("wifi", "usb"), ("usb", "wifi")])
def test_slow_bodies_on_one_network_delay_no_answer_on_the_other(online, stormed, probed):
    device = online
    assert device.usb.post("/api/access?mode=enabled").status == 200
    with Shell(device) as shell, comes_back(device, shell):
        with slow_bodies(device.ports[f"{stormed}_http"], 200):
            worst_ms = worst_answer_ms(device, getattr(device, probed))
        assert worst_ms <= WORST_ANSWER_MS, f"{worst_ms} ms"


def test_slow_heads_from_many_wifi_peers_delay_no_answer_over_usb(namespace, start_device):
    namespace.add_tap("wlan0")
    namespace.ip("address add 192.168.7.1/24 dev wlan0")
    peers = [f"192.168.7.{host}" for host in range(10, 74)]
    for peer in peers:
        namespace.ip(f"address add {peer}/24 dev wlan0")
    device = start_device("--wifi-tap", "wlan0")
    device.join_wifi(management="static", ipv4={"address": "192.168.7.2", "mask": "255.255.255.0"})
    assert device.usb.post("/api/access?mode=disabled").status == 200
    with Shell(device) as shell, comes_back(device, shell):
        with slow_heads(("192.168.7.2", 80), 500, sources=peers):
            worst_ms = worst_answer_ms(device, device.usb)
        assert worst_ms <= WORST_ANSWER_MS, f"{worst_ms} ms"


@pytest.mark.parametrize("first, then, deadline_ms", [
    (b"GET /api/version HTTP/1.1\r\n", b"X-Slow: yes\r\n", 10_000),
    (b"GET /api/status/ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n", b"X-Slow: yes\r\n",
     10_000),
    (b"POST /api/name HTTP/1.1\r\nContent-Length: 40960\r\n\r\n", b"a", 20_000),
    (b"POST /api/storage/write?path=/ext/slow HTTP/1.1\r\nContent-Length: 40960\r\n\r\n", b"a",
     20_000),
])
def test_a_request_that_trickles_in_is_cut_off_at_its_deadline(paused, first, then, deadline_ms):
    """10 s for a head, and for a body as long again and a second for each 4 KiB."""
    device = paused
    with RawConnection(device.usb, first) as client:
        waited_ms = 0
        while not client.has_input() and waited_ms < 3 * deadline_ms:
            client.send(then[waited_ms // 500 % len(then) :][:1])
            device.advance(500)
            waited_ms += 500
        assert client.last_reply().status == 408
    assert deadline_ms <= waited_ms <= deadline_ms + 1000


@pytest.mark.parametrize("idle_ms, then_ms, status", [
    (9_500, 1_000, 200),  # a head that begins late in the connection's wait has its own 10 s
    (5_000, 9_500, 200),
    (5_000, 10_500, 408),  # and no more
])
def test_a_head_has_its_time_from_its_first_byte(paused, idle_ms, then_ms, status):
    device = paused
    with RawConnection(device.usb, b"GET /api/version HTTP/1.1\r\n\r\n") as client:
        device.advance_until(client.has_input, limit_ms=1000)
        assert client.reply().status == 200
        device.advance(idle_ms)
        client.send(b"GET /api/version HTTP/1.1\r\n")
        device.advance(then_ms)
        if status == 200:
            client.send(b"\r\n")
            device.advance_until(client.has_input, limit_ms=1000)
            assert client.reply().status == 200
        else:
            device.advance_until(client.has_input, limit_ms=1000)
            assert client.last_reply().status == 408


def test_shells_over_wifi_leave_the_usb_link_its_shells(online):
    with Shell(online) as shell:
        shell.run("sysctl cli_wifi_enabled 1")
    with ExitStack() as wifi_shells:
        for _ in range(4):  # The Wi-Fi network's test hosts are one peer.
            wifi_shells.enter_context(Shell(online, "wifi_shell"))
        with pytest.raises(ConnectionError, match="stack overloaded"):
            Shell(online, "wifi_shell")
        with Shell(online) as shell:
            assert shell.run("echo alive") == "alive\n"
