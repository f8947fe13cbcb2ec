"""A small HTTP client for one port of 127.0.0.1."""

import http.client
import json as json_module
from dataclasses import dataclass
from urllib.parse import quote, urlencode

# Only a hang should reach this, even on a busy machine.
PATIENCE_S = 120


@dataclass
class Response:
    status: int
    headers: http.client.HTTPMessage
    body: bytes

    @property
    def text(self) -> str:
        return self.body.decode()

    def json(self):
        return json_module.loads(self.body)


class HttpClient:
    def __init__(self, port: int):
        self.port = port

    def request(self, method, path, *, params=None, json=None, data=None, headers=None) -> Response:
        if params:
            path += "?" + urlencode(params, quote_via=quote)
        body = data if json is None else json_module.dumps(json).encode()
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE_S)
        try:
            connection.request(method, path, body, headers or {})
            reply = connection.getresponse()
            return Response(reply.status, reply.headers, reply.read())
        finally:
            connection.close()

    def get(self, path, **options) -> Response:
        return self.request("GET", path, **options)

    def post(self, path, **options) -> Response:
        return self.request("POST", path, **options)

    def put(self, path, **options) -> Response:
        return self.request("PUT", path, **options)

    def delete(self, path, **options) -> Response:
        return self.request("DELETE", path, **options)


def stored_file(client: HttpClient, path: str) -> bytes | None:
    """The file as the device's storage holds it, or None where the device refuses the read: the
    file is missing, or a service has it open for writing at that moment."""
    reply = client.get("/api/storage/read", params={"path": path})
    return reply.body if reply.status == 200 else None
