"""The web server itself: routing, pages, limits and the access log."""

import gzip
import re
import socket
import struct

from harness.device import wait_for
from harness.raw_http import RawConnection, head
from harness.shell import Shell
from zeroconf import ServiceBrowser, Zeroconf

WWW = "/ext/apps_assets/web_server/www"


def put(device, path: str, content: bytes) -> None:
    assert device.usb.post("/api/storage/write", params={"path": path}, data=content).status == 200


def test_a_wrong_method_is_told_the_right_ones(device):
    for method, path, allowed in [
        ("POST", "/", "GET"),
        ("POST", "/api/version", "GET"),
        ("PUT", "/api/name", "GET, POST"),
        ("PUT", "/api/access", "GET, POST"),
        ("PUT", "/api/access/tokens", "GET, POST, DELETE"),
        ("DELETE", "/api/status/power", "GET"),
        ("GET", "/api/storage/write", "POST"),
    ]:
        refused = device.usb.request(method, path)
        assert (refused.status, refused.headers["Allow"]) == (405, allowed), path
        assert refused.text == '{"error":"Method Not Allowed"}\n'
        preflight = device.usb.request("OPTIONS", path)
        assert preflight.status == 200
        assert preflight.headers["Access-Control-Allow-Methods"] == allowed
        assert preflight.headers["Access-Control-Allow-Origin"] == "*"

    unknown = RawConnection(device.usb, head("BREW", "/api/status")).last_reply()
    assert (unknown.status, unknown.headers["Allow"]) == (405, "GET, POST, DELETE, PUT")


def test_pages_come_plain_or_compressed(device):
    assert "<title>Zelpora</title>" in device.usb.get("/").text
    assert device.usb.get("/api/versions").text == "Not found\n"

    put(device, f"{WWW}/404.html", b"<p>100% gone")
    missing = device.usb.get("/nothing")
    assert (missing.status, missing.text) == (404, "<p>100% gone")
    assert missing.headers["Content-Type"] == "text/html"

    put(device, f"{WWW}/app/index.html.gz", gzip.compress(b"packed"))
    with RawConnection(device.usb, head("GET", "/app/")) as client:
        packed = client.reply()
    assert (packed.headers["Content-Encoding"], gzip.decompress(packed.body)) == ("gzip", b"packed")
    assert device.usb.get("/app/", headers={"Accept-Encoding": "identity"}).status == 406

    put(device, "/ext/apps_assets/web_server/secret", b"secret")
    for path in ["/../secret", "/%2e%2e/secret", "/app/..%5c..%5csecret", "/..%2fsecret"]:
        assert b"secret" not in device.usb.get(path).body, path


def test_pipelined_requests_are_answered_in_order_and_once(device):
    requests = [head("GET", path) for path in ("/api/version", "/", "/api/transport")] * 100
    refused = head("GET", "/api/name", X_API_Sem_Ver="1.0.0")
    client = RawConnection(device.usb, b"".join(requests) + refused + head("GET", "/api/version"))
    for _ in range(100):
        assert b"api_semver" in client.reply().body
        assert b"<html" in client.reply().body
        assert b"usb" in client.reply().body
    assert client.last_reply().status == 405

    with RawConnection(device.usb, head("GET", "/", Connection="close")) as client:
        assert client.reply().status == 200
        assert client.rest() == b""


def test_a_request_cut_short_is_not_carried_out(device):
    body = b'{"name":"Cut short"}'
    request = head("POST", "/api/name", Content_Length=len(body) + 1) + body
    with RawConnection(device.usb, request) as client:
        client.socket.shutdown(socket.SHUT_WR)
        assert client.rest() == b""
    assert device.usb.get("/api/name").json() == {"name": "Zelpora"}


def test_a_client_whose_reset_was_lost_does_not_keep_its_connection(device):
    """It resets while the link sleeps; the device learns of it when it asks after a quiet minute."""
    client = RawConnection(device.usb, b"GET / HTTP/1.1\r\n")
    connected = re.compile(rf":{client.socket.getsockname()[1]} +ESTABLISHED")
    with Shell(device) as shell:
        wait_for(lambda: connected.search(shell.run("netstat")), "the connection")
    device.set_board(usb_asleep=True)
    device.expect_log("Suspended")
    client.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    client.close()
    device.advance(1000)  # The computer sends the reset, which the sleeping link drops.
    device.set_board(usb_asleep=False)
    device.expect_log("Resumed")
    with Shell(device) as shell:  # The sleep ended the first.
        device.advance_until(lambda: not connected.search(shell.run("netstat")), 100_000, 1000)


def test_requests_cannot_fill_the_heap(device):
    declared = RawConnection(device.usb, head("POST", "/api/name", Content_Length=256 * 1024))
    assert declared.last_reply().json() == {"error": "Payload Too Large"}
    chunked = head("POST", "/api/name", Transfer_Encoding="chunked") + b"50000\r\n"
    assert RawConnection(device.usb, chunked.ljust(256 * 1024)).last_reply().status == 413
    assert device.usb.post("/api/name", data=bytes(250 * 1024)).status == 400

    unfinished = head("POST", "/api/name", Content_Length=250_000) + bytes(240_000)
    hoarders = []
    for _ in range(6):
        hoarders.append(RawConnection(device.usb))
        try:
            hoarders[-1].send(unfinished)
        except ConnectionError:
            pass
    wait_for(lambda: any(hoarder.has_input() for hoarder in hoarders), "a refusal")
    device.expect_log('"POST /api/name" 508')
    for hoarder in hoarders:
        hoarder.close()
    wait_for(lambda: device.usb.get("/api/version").status == 200, "room")


def test_idle_connections_make_room_for_new_ones(device):
    """The stack has 128 connections; one way in keeps only its share, the longest idle going."""
    idle = []
    for _ in range(128):
        idle.append(RawConnection(device.usb, head("GET", "/api/version")))
        assert idle[-1].reply().status == 200
    assert idle[0].rest() == b""
    idle[-1].send(head("GET", "/api/version"))
    assert idle[-1].reply().status == 200
    for client in idle:
        client.close()


def test_the_access_log_grows_with_its_level_and_keeps_secrets(device):
    headers = {"User-Agent": "probe", "X-Trace-Id": "t1"}
    device.usb.get("/api/version", headers=headers)
    device.usb.get("/missing", headers=headers)
    device.expect_log('[HttpApi] 10.0.4.21 - - "GET /missing" 404\r\n')
    assert "/api/version" not in device.console

    with Shell(device) as shell:
        shell.run("sysctl websrv_accesslog_level 3")
    device.usb.post("/api/access?KEY=918273&mode=key&X-Api-Token=hush", headers=headers)
    device.expect_log('"POST /api/access?KEY=&mode=key&X-Api-Token=" 200 "probe" "request-id: t1"')
    assert re.search(r' - - \[[-0-9]{10}T\S+\] "POST /api/access', device.console)
    device.usb.get("/api/version?key=ok")
    device.expect_log('"GET /api/version?key=ok" 200 "-"\r\n')


def test_a_real_dns_sd_client_finds_the_server(namespace, start_device):
    namespace.add_tap("usb0")
    namespace.ip("address add 10.0.4.21/24 dev usb0")
    device = start_device("--usb-tap", "usb0")
    device.expect_log("Service added")
    kind, names = "_http._tcp.local.", []

    def on_change(name, **_):
        names.append(name)

    with Zeroconf(interfaces=["10.0.4.21"]) as client:
        ServiceBrowser(client, kind, handlers=[on_change])
        name = wait_for(lambda: names, "the service")[0]
        service = wait_for(lambda: client.get_service_info(kind, name), "its records")
    assert re.fullmatch(r"zelpora-[0-9a-f]{12}\._http\._tcp\.local\.", name)
    assert (service.parsed_addresses(), service.port) == (["10.0.4.20"], 80)
    assert service.text == b"\x06path=/\x0cname=Zelpora"
