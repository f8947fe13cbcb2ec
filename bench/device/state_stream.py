"""The state stream on /api/status/ws: how soon a drawing and a snapshot reach a client, and what a
client that stops reading costs."""

import asyncio
import re

from figure import Figure
from harness.shell import Shell
from harness.state_stream import StreamClient, kinds, publisher_ready

def drawing(text: str) -> dict:
    return {"application_name": "bench",
            "elements": [{"id": "a", "type": "text", "text": text, "font": "normal"}]}


def device_ms(device) -> int:
    return device.board["time_ms"]


def heap(shell) -> tuple[int, int]:
    """Free and total bytes."""
    text = shell.run("free")
    return (int(re.search(r"Free heap size: (\d+)", text)[1]),
            int(re.search(r"Total heap size: (\d+)", text)[1]))


async def step_until(device, client, condition, step_ms: int = 5) -> int:
    """Advances the paused clock in small steps until a message meets `condition`; returns the
    device time that it took."""
    start = await asyncio.to_thread(device_ms, device)
    for _ in range(2000):
        await asyncio.to_thread(device.advance, step_ms)

        while (state := await client.next(0.02)) is not None:
            if condition(state):
                return await asyncio.to_thread(device_ms, device) - start
    raise AssertionError("no such message")


async def latencies(device) -> tuple[int, int]:
    """Device milliseconds from a drawing request to its frame, and from asking to the snapshot,
    to within a step of the paused clock."""
    stepping = asyncio.create_task(keep_advancing(device))
    try:
        await publisher_ready(device.usb)
        client = StreamClient(device.usb)
        await client.__aenter__()
        await client.command(enable=True)
        await client.until(lambda state: "frame" in kinds(state))
    finally:
        stepping.cancel()
    # The device's answer needs the clock to move, so each request waits in a thread. The first
    # brings the drawing app up, which is not the stream's doing; the second is measured.
    request = asyncio.create_task(
        asyncio.to_thread(device.usb.post, "/api/display/draw", json=drawing("Hi")))
    await step_until(device, client, lambda state: "frame" in kinds(state))
    assert (await request).status == 200
    await asyncio.to_thread(device.advance, 1000)
    while await client.next(0.05) is not None:
        pass
    request = asyncio.create_task(
        asyncio.to_thread(device.usb.post, "/api/display/draw", json=drawing("Ho")))
    drawn = await step_until(device, client, lambda state: "frame" in kinds(state))
    assert (await request).status == 200
    await client.command(send="all")
    snapshot = await step_until(device, client, lambda state: len(state.updates) > 1, 1)
    stepping = asyncio.create_task(keep_advancing(device))
    await client.__aexit__()
    stepping.cancel()
    return drawn, snapshot


async def keep_advancing(device) -> None:
    while True:
        await asyncio.to_thread(device.advance, 10)


async def silent_client_cost(device, shell) -> tuple[int, int]:
    """The most heap that a client who stops reading takes while the screen animates, and what is
    missing once it is gone."""
    free_before, _ = heap(shell)
    client = StreamClient(device.usb, max_queue=1, read_limit=1024, close_timeout=1)
    await client.__aenter__()
    await client.command(enable=True)
    lowest = free_before
    for _ in range(60):
        await asyncio.to_thread(device.advance, 1000)
        lowest = min(lowest, (await asyncio.to_thread(heap, shell))[0])
    client.ws.transport.abort()
    await asyncio.to_thread(device.advance, 3000)
    return free_before - lowest, free_before - (await asyncio.to_thread(heap, shell))[0]


def measure(start_device):
    device = start_device()
    device.skip_greeting()
    device.advance(5000)
    with Shell(device) as shell:
        free, total = heap(shell)
        yield Figure("state stream: heap free at the start screen", 100 * free / total, "%",
                     at_least=50)
        # The first stream ever leaves some 4 KiB that the network stack keeps for the next.
        asyncio.run(silent_client_cost(device, shell))
        cost, kept = asyncio.run(silent_client_cost(device, shell))
    yield Figure("state stream: heap of a client that stops reading for 60 s", cost / 1024,
                 "KiB", at_most=64)
    yield Figure("state stream: heap it keeps once it has gone", kept, "bytes", at_most=0)

    # The paused clock counts the device's time alone.
    paused = start_device("--paused")
    paused.skip_greeting()
    paused.set_board(switch="off")
    paused.advance(3000)
    drawn, snapshot = asyncio.run(latencies(paused))
    yield Figure("state stream: drawing to its frame at a WebSocket client", drawn, "ms",
                 at_most=150)
    yield Figure('state stream: {"send":"all"} to the snapshot', snapshot, "ms", at_most=50)
