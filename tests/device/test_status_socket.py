"""The status WebSocket as the protocol has it: frames it forbids end the connection with the right
code, and no client's commands hold the server or the other clients, while the stream also goes
out over Bluetooth and MQTT."""

import asyncio
import json
import re
import struct

import pytest
from harness.prober import Prober, probing
from harness.raw_websocket import (OP_BINARY, OP_CLOSE, OP_CONTINUE, OP_PING, OP_PONG, OP_TEXT,
                                   RawWebSocket, frame)
from harness.state_stream import StreamClient, kinds, publisher_ready

ENABLE = b'{"enable":true}'


@pytest.mark.parametrize("frames, code", [
    pytest.param([frame(OP_TEXT, ENABLE, rsv=4)], 1002, id="RSV1 without an extension"),
    pytest.param([frame(OP_TEXT, ENABLE, rsv=3)], 1002, id="RSV2 and RSV3"),
    pytest.param([frame(OP_PING, b"p" * 126)], 1002, id="a ping of 126 bytes"),
    pytest.param([frame(OP_PING, b"ping", fin=False), frame(OP_CONTINUE, b"!")], 1002,
                 id="a fragmented ping"),
    pytest.param([frame(OP_CLOSE, b"\x03")], 1002, id="a close of one byte"),
    *[pytest.param([frame(OP_CLOSE, struct.pack("!H", code))], 1002, id=f"a close with {code}")
      for code in (0, 999, 1004, 1005, 1006, 1015, 1016, 2999, 5000)],
    pytest.param([frame(OP_CLOSE, b"\x03\xe8\xff")], 1007, id="a close reason not UTF-8"),
    # The head alone says enough, and no more of the message need be sent.
    pytest.param([frame(OP_TEXT, bytes(128 * 1024 + 1))[:14]], 1009, id="a message above 128 KiB"),
    pytest.param([frame(OP_TEXT, bytes(100 * 1024), fin=False),
                  frame(OP_CONTINUE, bytes(30 * 1024))[:8]], 1009,
                 id="fragments above 128 KiB together"),
    pytest.param([frame(3, ENABLE)], 1002, id="a reserved opcode"),
    pytest.param([frame(OP_TEXT, ENABLE, masked=False)], 1002, id="unmasked"),
    pytest.param([frame(OP_CONTINUE, ENABLE)], 1002, id="a continuation of nothing"),
    pytest.param([frame(OP_TEXT, b'{"enable":', fin=False), frame(OP_TEXT, b"true}")], 1002,
                 id="a new message inside a fragmented one"),
    pytest.param([frame(OP_TEXT, b'{"enable":true,"x":"\xff"}')], 1007, id="not UTF-8"),
    pytest.param([frame(OP_TEXT, b'{"enable":true,"x":"\xed\xa0\x80"}')], 1007, id="a surrogate"),
    pytest.param([frame(OP_TEXT, b'{"enable":true,"x":"\xc3', fin=False),
                  frame(OP_CONTINUE, b'("}')], 1007, id="not UTF-8 across fragments"),
])
def test_frames_the_protocol_forbids_fail_the_connection_unanswered(device, frames, code):
    asyncio.run(publisher_ready(device.usb))
    with RawWebSocket(device.usb) as ws:
        ws.send(b"".join(frames))
        closed_with, before = ws.close_code()
    assert closed_with == code
    assert before == []  # Neither executed nor answered: no state message, no pong.


def test_sound_frames_are_still_served(device):
    asyncio.run(publisher_ready(device.usb))
    with RawWebSocket(device.usb) as ws:
        ws.send(frame(OP_PING, b"p" * 125))
        assert ws.next() == (OP_PONG, b"p" * 125)
        # A control frame may come between the fragments of a message.
        ws.send(frame(OP_TEXT, b'{"ena', fin=False) + frame(OP_PING, b"between") +
                frame(OP_CONTINUE, b'ble":', fin=False) + frame(OP_CONTINUE, b"true}"))
        assert ws.next() == (OP_PONG, b"between")
        opcode, _ = ws.next()
        assert opcode == OP_BINARY  # The stream has begun.
        # An application's code with a reason in UTF-8 is taken, and answered in kind.
        ws.send(frame(OP_CLOSE, struct.pack("!H", 4000) + "fertig ✓".encode()))
        assert ws.close_code()[0] == 4000


COMMANDS = [
    pytest.param([{"send": "all"}], id="send all"),
    pytest.param([{"enable": False}, {"enable": True}], id="enable and disable"),
    pytest.param([{"enable": True, "send": "all"}], id="enable and send all"),
    pytest.param([{"send": "nothing"}], id="a bad request"),
]


async def read_for(client, seconds: float) -> list:
    loop = asyncio.get_running_loop()
    end, received = loop.time() + seconds, []
    while (left := end - loop.time()) > 0:
        if (state := await client.next(min(left, 0.2))) is not None:
            received.append(state)
    return received


@pytest.mark.parametrize("commands", COMMANDS)
def test_a_burst_of_commands_holds_neither_the_server_nor_other_clients(streaming_everywhere,
                                                                        commands):
    device, count = streaming_everywhere.device, 500

    async def scenario():
        await publisher_ready(device.usb)
        async with StreamClient(device.usb) as other, StreamClient(device.usb) as burst:
            await other.command(enable=True)
            await burst.command(enable=True)
            await other.until(lambda state: True)
            # One asks on a standing connection, the other on a new one each time.
            with probing(Prober(device.usb), Prober(device.usb, fresh=True)) as (prober, new):
                for index in range(count):
                    await burst.ws.send(json.dumps(commands[index % len(commands)]))
                beside = await read_for(other, 2.5)
            await burst.command(enable=True)
            after = await read_for(burst, 2.5)
            return prober, new, beside, after

    prober, new, beside, after = asyncio.run(scenario())
    snapshots = sum(len(state.updates) >= 11 for state in after)
    print(f"worst GET /api/version during the burst, wall time: {prober.worst_ms:.0f} ms over "
          f"{len(prober.waits_ms)} probes, {new.worst_ms:.0f} ms over {len(new.waits_ms)} on new "
          f"connections; snapshots: {snapshots}")
    assert prober.failures == [] and new.failures == []
    # The other client streams on, at least a heartbeat about every 991 ms of the device's time.
    gaps = [later.timestamp - earlier.timestamp for earlier, later in zip(beside, beside[1:])]
    assert len(beside) >= 2 and max(gaps) <= 1100, gaps
    assert len(after) >= 2  # So does the one that sent the burst.
    if any("send" in command and command["send"] == "all" for command in commands):
        # One for each request that found none owed: far fewer than were asked for.
        assert 1 <= snapshots < count / 10
    skipped = [int(n) for n in re.findall(r"Queue overflow, update skipped \((\d+)\)",
                                          device.console)]
    assert all(n <= count for n in skipped), skipped
