"""A WebSocket client framed by hand, for frames that a well-behaved client would not send."""

import base64
import os
import select
import socket
import struct

from harness.http import PATIENCE_S, HttpClient

OP_CONTINUE, OP_TEXT, OP_BINARY, OP_CLOSE, OP_PING, OP_PONG = 0, 1, 2, 8, 9, 10


def frame(opcode: int, payload: bytes = b"", *, fin: bool = True, rsv: int = 0,
          masked: bool = True) -> bytes:
    """One frame as a client sends it; `rsv` holds the three reserved bits (RSV1 is 4)."""
    head = bytes([(0x80 if fin else 0) | rsv << 4 | opcode])
    size = len(payload)
    mask_bit = 0x80 if masked else 0
    if size < 126:
        head += bytes([mask_bit | size])
    elif size < 65536:
        head += bytes([mask_bit | 126]) + struct.pack("!H", size)
    else:
        head += bytes([mask_bit | 127]) + struct.pack("!Q", size)
    if not masked:
        return head + payload
    key = os.urandom(4)
    return head + key + bytes(byte ^ key[i % 4] for i, byte in enumerate(payload))


class RawWebSocket:
    """Opens /api/status/ws; `frames` then reads what the device sends until it closes."""

    def __init__(self, client: HttpClient, path: str = "/api/status/ws"):
        self.socket = socket.create_connection(("127.0.0.1", client.port), PATIENCE_S)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall((f"GET {path} HTTP/1.1\r\nHost: device\r\nUpgrade: websocket\r\n"
                             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self._input = b""
        while b"\r\n\r\n" not in self._input:
            self._input += self._read()
        head, self._input = self._input.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 101"), head

    def _read(self) -> bytes:
        data = self.socket.recv(65536)
        if not data:
            raise EOFError
        return data

    def send(self, data: bytes) -> None:
        self.socket.sendall(data)

    def next(self, timeout: float = PATIENCE_S):
        """The next frame as (opcode, payload); None once the device has closed the connection,
        or if nothing came in time."""
        while True:
            if len(self._input) >= 2:
                size, at = self._input[1] & 0x7F, 2
                if size == 126:
                    size, at = struct.unpack("!H", self._input[2:4])[0], 4
                elif size == 127:
                    size, at = struct.unpack("!Q", self._input[2:10])[0], 10
                if len(self._input) >= at + size:
                    opcode = self._input[0] & 0x0F
                    payload, self._input = self._input[at:at + size], self._input[at + size:]
                    return opcode, payload
            if not select.select([self.socket], [], [], timeout)[0]:
                return None
            try:
                self._input += self._read()
            except (EOFError, ConnectionResetError):
                return None

    def close_code(self, timeout: float = PATIENCE_S):
        """Reads until the device's Close frame, and returns its code and the frames before it.
        The code is None when the connection ended without one."""
        before = []
        while (received := self.next(timeout)) is not None:
            opcode, payload = received
            if opcode == OP_CLOSE:
                return struct.unpack("!H", payload[:2])[0], before
            before.append(received)
        return None, before

    def close(self) -> None:
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
