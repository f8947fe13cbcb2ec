"""HTTP by hand, for requests that a well-behaved client would not send."""

import http.client
import select
import socket

from harness.http import PATIENCE_S, HttpClient, Response


def head(method: str, target: str, **headers) -> bytes:
    """A request's head. Underscores in the names of `headers` stand for hyphens."""
    lines = [f"{name.replace('_', '-')}: {value}\r\n" for name, value in headers.items()]
    return f"{method} {target} HTTP/1.1\r\n{''.join(lines)}\r\n".encode()


class RawConnection:
    def __init__(self, client: HttpClient, first: bytes = b""):
        self.socket = socket.create_connection(("127.0.0.1", client.port), PATIENCE_S)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._input = self.socket.makefile("rb")
        self.send(first)

    def send(self, data: bytes) -> None:
        self.socket.sendall(data)

    def has_input(self) -> bool:
        return bool(select.select([self.socket], [], [], 0)[0])

    def reply(self) -> Response:
        status = int(self._input.readline().split()[1])
        headers = http.client.parse_headers(self._input)
        return Response(status, headers, self._input.read(int(headers["Content-Length"])))

    def rest(self) -> bytes:
        """All that comes until the device closes."""
        try:
            return self._input.read()
        except ConnectionResetError:
            return b""

    def last_reply(self) -> Response:
        """A reply that announces the end of the connection, and that nothing follows."""
        reply = self.reply()
        assert reply.headers["Connection"] == "close"
        assert self.rest() == b""
        self.close()
        return reply

    def close(self) -> None:
        self._input.close()
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
