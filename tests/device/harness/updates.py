"""Update bundles, directories and an HTTPS server for them on this machine's loopback."""

import hashlib
import io
import json
import random
import ssl
import subprocess
import tarfile
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

#: The address under which the device on Wi-Fi reaches this machine.
GATEWAY = "10.0.2.2"
BUNDLE = "/ext/apps_assets/shared/ca/cacert.pem"
#: The board's hardware target, as the directory names it.
TARGET = "k22"
STAGE = b"\x00\x00\x02\x20stage image" * 64


def radio_image(version=(7, 1, 3, 2), ext=(4, 0, 0x1A, 9)) -> bytes:
    """An RPS image whose header holds the simulated co-processor's version unless told another."""
    header = bytearray(64)
    header[12:16], header[44:48] = bytes(version), bytes(ext)
    return bytes(header)


def make_bundle(manifest: dict | None = None, files: dict | None = None, size: int = 0) -> bytes:
    """A gzip tar whose manifest replaces the keys of a sound one; `size` pads the main image."""
    manifest = {
        "version": 1,
        "target": 22,
        "updater_stage": "stage.bin",
        "updater_stage_crc32": zlib.crc32(STAGE),
        "updater_dfu": "firmware.bin",
        "updater_resources": "resources.tar",
        "updater_sil_radio_fw": "radio.rps",
        "update_name": "test",
        "security_flags": 0,
        **(manifest or {}),
    }
    content = {
        "update.json": json.dumps(manifest).encode(),
        "stage.bin": STAGE,
        "firmware.bin": random.Random(size).randbytes(max(size, 256)),
        "resources.tar": b"",
        "radio.rps": radio_image(),
        **(files or {}),
    }
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in content.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def directory(versions: list[tuple[str, str, str]], channel="release", kind="update_tgz") -> bytes:
    """`versions` of (version, url, sha256), each with one file for this board."""
    entries = [
        {
            "version": version,
            "changelog": f"What {version} brings",
            "files": [{"target": TARGET, "type": kind, "url": url, "sha256": digest}],
        }
        for version, url, digest in versions
    ]
    return json.dumps({"channels": [{"id": channel, "versions": entries}]}).encode()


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


class UpdateServer:
    """HTTPS with a certificate for 10.0.2.2 from a CA of its own, whose root is `ca`.

    `files` maps a path to bytes; `behaviour` maps a path to "stall" (the head and a part, then
    silence), "short" (a body 10 bytes short of its length) or a number of seconds over which to
    spread the body.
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
                self.send_response(200)
                self.send_header("Content-Length", str(len(body) + (10 if how == "short" else 0)))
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
