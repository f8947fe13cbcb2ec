"""An update over Wi-Fi: its download beside iperf's rate, and the heap that it needs."""

import json
import re
import socket
import tempfile
from pathlib import Path

from figure import Figure
from harness.shell import Shell
from harness.updates import BUNDLE, UpdateServer, directory, make_bundle, sha256

IPERF_SIZE = 4_000_000
BUNDLE_SIZE = 20_000_000


def status(device) -> dict:
    return device.usb.get("/api/update/status").json()


def prepared(device, server) -> None:
    with device.stopped() as image:
        image.write(BUNDLE, server.ca)
        settings = {"check_url": server.url("/directory.json")}
        image.write("/ext/apps_data/updater/settings.json",
                    json.dumps({"version": 2, "values": settings}))
    device.join_wifi()
    device.advance_until(lambda: status(device)["install"]["is_allowed"])


def install(device, server, bundle: bytes, how=None) -> None:
    url = server.serve("/bundle.tar", bundle, how)
    server.serve("/directory.json", directory([("2.0.0", url, sha256(bundle))]))
    assert device.usb.post("/api/update/check").status == 200
    device.advance_until(lambda: status(device)["check"]["status"] == "available")
    assert device.usb.post("/api/update/install", params={"version": "2.0.0"}).status == 200


def measure(start_device):
    with tempfile.TemporaryDirectory() as folder:
        server = UpdateServer(Path(folder))
        try:
            yield from measure_with(start_device, server)
        finally:
            server.stop()


def measure_with(start_device, server):
    device = start_device()
    prepared(device, server)
    start_ms = device.board["time_ms"]
    with socket.create_connection(("127.0.0.1", device.ports["wifi_iperf"])) as client:
        client.sendall(bytes(IPERF_SIZE))
        client.shutdown(socket.SHUT_WR)
        client.recv(1)  # The server closes once it has everything.
    iperf_rate = IPERF_SIZE / (device.board["time_ms"] - start_ms)

    # A manifest that the preparation refuses: download, verification and unpacking all run.
    install(device, server, make_bundle({"version": 0}, size=BUNDLE_SIZE))
    device.advance_until(lambda: status(device)["install"]["event"] == "session_stop", 120_000)
    final = status(device)["install"]
    assert final["status"] == "install_manifest_invalid", final
    download_rate = final["download"]["speed_bytes_per_sec"] / 1000
    yield Figure("Update: 20 MB download over Wi-Fi, of iperf's rate", 100 * download_rate /
                 iperf_rate, "%", at_least=80)
    with Shell(device) as shell:
        total, low = (int(re.search(rf"{name} heap size: (\d+)", shell.run("free"))[1])
                      for name in ("Total", "Minimum"))
    yield Figure("Update: heap free at its lowest, download to unpack", 100 * low / total, "%",
                 at_least=40)
    device.stop()
