"""Update bundles, directories and an HTTPS server for them on this machine's loopback."""

import hashlib
import json
import random
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

#: The address under which the device on Wi-Fi reaches this machine.
GATEWAY = "10.0.2.2"
BUNDLE = "/ext/apps_assets/shared/ca/cacert.pem"

sys.path.insert(0, str(Path(__file__).parents[3] / "tools"))
import update_bundle  # noqa: E402

#: The simulated co-processor's radio stack, which a bundle carries unless told another.
RADIO_STACK = "91a.2.3.1.4.0.7"
#: What the resources of a bundle put on "/ext".
GREETING = ("/ext/update_test/greeting.txt", b"hello from the update")


def make_bundle(manifest: dict | None = None, files: dict | None = None, size: int = 0,
                radio_stack: str = RADIO_STACK) -> bytes:
    """A gzip tar with the stand-in stage, a main image padded to `size` bytes, resources and a
    radio stack; `manifest` replaces keys of its manifest and `files` adds entries."""
    parts = {
        "updater_stage": update_bundle.stage_image(),
        "updater_dfu": random.Random(size).randbytes(max(size, 256)),
        "updater_resources": update_bundle.tar_bytes(
            {GREETING[0].removeprefix("/ext/"): GREETING[1]}),
        "updater_sil_radio_fw": update_bundle.rps_image(radio_stack),
    }
    content = update_bundle.bundle_files(parts, name="2.0.0", manifest=manifest)
    return update_bundle.tar_bytes({**content, **(files or {})})


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def directory(versions: list[tuple[str, str, str]], channel="release", kind="update_tgz") -> bytes:
    """`versions` of (version, url, sha256), each with one file for this board."""
    return json.dumps(update_bundle.directory([
        dict(channel=channel, version=version, url=url, sha256=digest,
             changelog=f"What {version} brings", type=kind)
        for version, url, digest in versions])).encode()


ASSETS = Path(__file__).parents[3] / "assets/ext/apps_assets"
ERROR_ICON = ASSETS / "shared/images/error_back_11x11.image.txt"
DOWNLOAD_ICON = ASSETS / "update_ui/images/download_back_12x12.image.txt"


def shows(device, icon: Path) -> bool:
    """Whether the back display holds the icon's opaque white and clear cells somewhere."""
    grid = icon.read_text().split()
    picture = device.back().convert("L")
    width, height = picture.size
    pixels = picture.load()
    cells = [(x, y, cell == "#") for y, row in enumerate(grid) for x, cell in enumerate(row)
             if cell in "#."]
    return any(all((pixels[left + x, top + y] > 200) == white for x, y, white in cells)
               for top in range(height - len(grid) + 1)
               for left in range(width - len(grid[0]) + 1))


def head_of(kib: int, length: int) -> bytes:
    """A response head of exactly `kib` KiB that announces a body of `length` bytes."""
    status = b"HTTP/1.0 200 OK\r\n"
    end = f"Content-Length: {length}\r\n\r\n".encode()
    left = kib * 1024 - len(status) - len(end)
    cookies = b""
    while left:
        line = left if left < 200 else 100
        cookies += b"Set-Cookie: s=" + b"c" * (line - 16) + b"\r\n"
        left -= line
    return status + cookies + end


class UpdateServer:
    """HTTPS with a certificate for 10.0.2.2 from a CA of its own, whose root is `ca`.

    `files` maps a path to bytes; `behaviour` maps a path to "stall" (the head and a part, then
    silence), "short" (a body 10 bytes short of its length), "long" (a length of a fifth of the
    body), ("head", kib) (a head of that many KiB, most of it cookies, as proxies send) or a number
    of seconds over which to spread the body.
    """

    def __init__(self, folder: Path):
        folder.mkdir(parents=True, exist_ok=True)
        self.files: dict[str, bytes] = {}
        self.behaviour: dict[str, object] = {}
        self.requests: list[str] = []
        self.heads: list[dict] = []  # the header lines of each request
        subprocess.run(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 "
            "-subj /CN=ca -keyout ca.key -out ca.pem 2>/dev/null && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=10.0.2.2 "
            "-keyout key.pem -out req.pem 2>/dev/null && "
            "printf 'subjectAltName=IP:10.0.2.2\\n' >ext.cnf && "
            "openssl x509 -req -in req.pem -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 "
            "-extfile ext.cnf -out cert.pem 2>/dev/null",
            shell=True, check=True, cwd=folder)
        self.ca = (folder / "ca.pem").read_text()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *_):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                server.heads.append(dict(self.headers))
                body = server.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                how = server.behaviour.get(self.path)
                if isinstance(how, tuple) and how[0] == "head":
                    self.wfile.write(head_of(how[1], len(body)) + body)
                    return
                self.send_response(200)
                length = {"short": len(body) + 10, "long": len(body) // 5}.get(how, len(body))
                self.send_header("Content-Length", str(length))
                self.end_headers()
                if how == "stall":
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    time.sleep(20)
                elif isinstance(how, (int, float)):
                    pieces = 50
                    step = len(body) // pieces + 1
                    for start in range(0, len(body), step):
                        self.wfile.write(body[start : start + step])
                        self.wfile.flush()
                        time.sleep(how / pieces)
                else:
                    self.wfile.write(body)

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(folder / "cert.pem", folder / "key.pem")
        self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def url(self, path: str) -> str:
        return f"https://{GATEWAY}:{self.port}{path}"

    def serve(self, path: str, body: bytes, how=None) -> str:
        self.files[path] = body
        self.behaviour[path] = how
        return self.url(path)

    def stop(self) -> None:
        self._server.shutdown()
        self._server.server_close()
