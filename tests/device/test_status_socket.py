"""The status WebSocket as the protocol has it: frames it forbids end the connection with the right
code."""

import asyncio

import pytest
from harness.raw_websocket import (OP_BINARY, OP_CLOSE, OP_CONTINUE, OP_PING, OP_PONG, OP_TEXT,
                                   RawWebSocket, frame)
from harness.state_stream import publisher_ready

ENABLE = b'{"enable":true}'


@pytest.mark.parametrize("frames, code", [
    pytest.param([frame(OP_TEXT, ENABLE, rsv=4)], 1002, id="RSV1 without an extension"),
    pytest.param([frame(OP_TEXT, ENABLE, rsv=3)], 1002, id="RSV2 and RSV3"),
    pytest.param([frame(OP_PING, b"p" * 126)], 1002, id="a ping of 126 bytes"),
    pytest.param([frame(OP_PING, b"ping", fin=False), frame(OP_CONTINUE, b"!")], 1002,
                 id="a fragmented ping"),
    pytest.param([frame(OP_CLOSE, b"\x03")], 1002, id="a close of one byte"),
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
        ws.send(frame(OP_CLOSE, b"\x03\xe8"))
        assert ws.close_code()[0] == 1000
