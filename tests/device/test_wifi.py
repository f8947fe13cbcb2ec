"""Wi-Fi, discovery and the clock, from the network's side."""

import select
import socket
import struct
from datetime import datetime

import pytest
from harness.device import wait_for
from harness.shell import Shell
from zeroconf import DNSOutgoing, DNSQuestion, Zeroconf, const

SECONDS_FROM_1900_TO_1970 = 2_208_988_800


def test_the_shell_is_closed_to_wifi_until_it_is_switched_on(online):
    with pytest.raises(ConnectionError):
        Shell(online, "wifi_shell")
    online.expect_log("Rejected WiFi CLI from 10.0.2.2")

    with Shell(online) as usb:
        usb.run("sysctl cli_wifi_enabled 1")
    with Shell(online, "wifi_shell") as wifi:
        assert wifi.run("echo over the air").strip() == "over the air"


def test_the_panel_takes_an_access_point_away_and_back(paused):
    paused.join_wifi()
    paused.expect_log("Connection success")
    paused.set_board(access_points={"Workshop": None})
    paused.expect_log('Disconnected from "Workshop", trying to reconnect')
    assert paused.board["wifi_link"] == "searching"

    paused.set_board(access_points={"Workshop": {"passphrase": "workshop-wifi"}})
    paused.expect_log("Connection success")
    assert "workshop-wifi" not in paused.console


def test_a_real_client_resolves_the_name(namespace, start_device):
    namespace.add_tap("wlan0")
    namespace.ip("address add 192.168.7.1/24 dev wlan0")
    device = start_device("--wifi-tap", "wlan0")
    with device.stopped() as image:
        image.write_settings("device_name", name="My Desk #2")
    device.join_wifi(management="static", ipv4={"address": "192.168.7.2", "mask": "255.255.255.0"})
    device.advance(30_000)  # Past the announcements, so that only a query brings an answer.

    with Zeroconf(interfaces=["192.168.7.1"]) as client:

        def resolve():
            query = DNSOutgoing(const._FLAGS_QR_QUERY)
            query.add_question(DNSQuestion("mydesk2.local.", const._TYPE_A, const._CLASS_IN))
            client.send(query)
            return client.cache.get_by_details("mydesk2.local.", const._TYPE_A, const._CLASS_IN)

        record = wait_for(resolve, "an answer", pause=lambda: device.advance(200))
    assert socket.inet_ntoa(record.address) == "192.168.7.2"


def answer_sntp(server: socket.socket, now: str) -> None:
    request, client = server.recvfrom(48)
    seconds = int(datetime.fromisoformat(now).timestamp()) + SECONDS_FROM_1900_TO_1970
    stamp = struct.pack("!II", seconds % 2**32, 0)
    server.sendto(b"\x24\x01" + bytes(22) + request[40:] + 2 * stamp, client)


@pytest.mark.parametrize("now, outcome", [
    ("2031-07-01T12:00:00+00:00", "Exact UTC time: 2031-07-01 12:00:0"),
    ("2040-01-01T00:00:00+00:00", "Exact UTC time: 2040-01-01 00:00:0"),  # NTP's second era
    ("2101-01-01T00:00:00+00:00", "SNTP time update failed"),
    ("1999-01-01T00:00:00+00:00", "SNTP time update failed"),
])
def test_the_clock_follows_an_sntp_server(paused, now, outcome):
    with socket.socket(type=socket.SOCK_DGRAM) as server:
        server.bind(("127.0.0.1", 0))
        with paused.stopped() as image:
            image.write_settings("time", server_address=f"udp://10.0.2.2:{server.getsockname()[1]}")
        paused.join_wifi()
        paused.advance_until(lambda: select.select([server], [], [], 0)[0])
        answer_sntp(server, now)
    paused.expect_log(outcome, limit_ms=2000)  # Sooner than it would give up on silence.
