"""What a burst from one client costs the others: the worst answer to GET /api/version on another
USB connection, in device time, while a WebSocket client asks for 500 snapshots at once or the
cloud sends 100 requests to be replayed while the stream goes out over the WebSocket and MQTT. Beside
the snapshots a second prober opens a new connection for each request."""

import asyncio
import functools
import tempfile
from pathlib import Path

from figure import Figure
from harness.cloud import Cloud, CloudClient
from harness.prober import Prober, probing
from harness.state_stream import StreamClient, publisher_ready

BUDGET_MS = 50


def device_ms(device) -> int:
    return device.board["time_ms"]


async def snapshot_burst(device) -> tuple[float, float]:
    await publisher_ready(device.usb)
    async with StreamClient(device.usb) as other, StreamClient(device.usb) as burst:
        await other.command(enable=True)
        await burst.command(enable=True)
        await other.until(lambda state: True)
        clock = functools.partial(device_ms, device)
        with probing(Prober(device.usb, clock),
                     Prober(device.usb, clock, fresh=True)) as (standing, new):
            for _ in range(500):
                await burst.command(send="all")
            await other.until(lambda state: True)
            await other.until(lambda state: True)
    return standing.worst_ms, new.worst_ms


async def proxy_burst(cloud) -> float:
    device = cloud.device
    await publisher_ready(device.usb)
    cloud.send("stream-request", "{}", "-D", "publish", "response-topic",
               "sessions/session-1/up/v1/stream")
    async with StreamClient(device.usb) as local:
        await local.command(enable=True)
        with Prober(device.usb, lambda: device_ms(device)) as prober, CloudClient(cloud) as client:
            ids = [b"bench-%d" % index for index in range(100)]
            for correlation in ids:
                await asyncio.to_thread(client.request, b"GET /api/status HTTP/1.1\r\n\r\n",
                                        correlation)
            await asyncio.to_thread(client.await_answers, ids)
    return prober.worst_ms


def measure(start_device):
    device = start_device()
    standing, new = asyncio.run(snapshot_burst(device))
    yield Figure('state stream: worst GET /api/version beside 500 {"send":"all"}', standing, "ms",
                 at_most=BUDGET_MS)
    yield Figure('state stream: the same on a new connection each', new, "ms", at_most=BUDGET_MS)

    with tempfile.TemporaryDirectory() as folder:
        cloud = Cloud(start_device(), Path(folder) / "broker")
        try:
            cloud.connect()
            worst = asyncio.run(proxy_burst(cloud))
        finally:
            cloud.stop()
    yield Figure("cloud: worst GET /api/version beside 100 proxied requests", worst, "ms",
                 at_most=BUDGET_MS)
