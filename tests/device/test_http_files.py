"""The storage, assets and log endpoints."""

import random

from harness.raw_http import RawConnection, head


class Files:
    def __init__(self, device):
        self._client = device.usb

    def call(self, method: str, endpoint: str, path: str, data=None, **more):
        params = {"path": path, **more}
        return self._client.request(method, f"/api/storage/{endpoint}", params=params, data=data)

    def write(self, path: str, data: bytes, **more) -> int:
        return self.call("POST", "write", path, data, **more).status

    def read(self, path: str) -> bytes | None:
        reply = self.call("GET", "read", path)
        return reply.body if reply.status == 200 else None

    def rename(self, path: str, new_path: str) -> int:
        return self.call("POST", "rename", path, new_path=new_path).status

    def names(self, path: str) -> list[str]:
        return [entry["name"] for entry in self.call("GET", "list", path).json()["list"]]


def start_upload(device, path: str, length: int, first: bytes) -> RawConnection:
    request = head("POST", f"/api/storage/write?path={path}", Content_Length=length)
    return RawConnection(device.usb, request + first)


def test_a_large_file_reads_back_identical(device):
    files, content = Files(device), random.Random(1).randbytes(8_000_000)
    before = device.usb.get("/api/storage/status").json()
    assert files.write("/ext/large.bin", content) == 200
    assert files.read("/ext/large.bin") == content
    after = device.usb.get("/api/storage/status").json()
    assert after["used_bytes"] - before["used_bytes"] >= len(content)
    assert after["used_bytes"] + after["free_bytes"] == after["total_bytes"]


def test_files_are_written_listed_moved_and_removed(device):
    files = Files(device)
    assert files.write("/ext/a/b/ü x.txt", b"old") == 200
    assert files.write("/ext/a/b/ü x.txt", b"one", append=0) == 200
    assert files.write("/ext/a/b/ü x.txt", b"two", append=1) == 200
    assert files.write("/ext/a/b/ü x.txt", b"", append="yes") == 400
    assert files.call("POST", "mkdir", "/ext/a/b/c").status == 200
    assert files.call("GET", "list", "/ext/a/b/").text == (
        '{"list":[{"type":"file","name":"ü x.txt","size":6},{"type":"dir","name":"c"}]}\n'
    )

    assert files.rename("/ext/a/b/ü x.txt", "/ext/a/page.html") == 200
    files.write("/ext/a/page.html.gz", b"another file")
    path = "/api/storage/read?path=/ext/a/page.html"
    reply = device.usb.get(path, headers={"Accept-Encoding": "gzip"})
    assert (reply.body, reply.headers["Content-Type"]) == (b"onetwo", "application/octet-stream")
    assert reply.headers["Content-Disposition"] == 'attachment; filename="page.html"'

    assert files.read("/ext/a") is None
    assert files.call("DELETE", "remove", "/ext/a").status == 200
    assert files.call("GET", "list", "/ext/a").json() == {"error": "Bad Request"}


def test_an_upload_takes_just_its_declared_length(device):
    files = Files(device)
    assert start_upload(device, "/ext/f", 3, b"abc" + head("GET", "/")).last_reply().status == 200
    chunked = head("POST", "/api/storage/write?path=/ext/f", Transfer_Encoding="chunked")
    assert RawConnection(device.usb, chunked).last_reply().status == 400
    assert files.read("/ext/f") == b"abc"

    unsized = head("POST", "/api/storage/write?path=/ext/f")
    assert RawConnection(device.usb, unsized).last_reply().status == 200
    assert files.read("/ext/f") == b""

    with start_upload(device, "/ext/g", 100_001, b"x") as upload:
        device.advance_until(lambda: "g" in files.names("/ext"))
        device.set_board(card_fault="write_crc")
        upload.send(bytes(100_000))
        assert upload.last_reply().json() == {"error": "Failed to write file chunk"}
    device.expect_log("Failed to write file chunk")
    device.expect_log("Closing file after write data")
    assert files.write("/ext/h", b"lost") == 508


def test_a_file_in_upload_hangs_nothing_and_a_stalled_upload_ends(start_device):
    device = start_device("--paused")  # The time-out comes only when it is meant to.

    def answer(method: str, target: str, body: bytes = b""):
        request = head(method, target, Content_Length=len(body)) + body
        with RawConnection(device.usb, request) as client:
            device.advance_until(client.has_input, step_ms=5)
            return client.reply()

    def wait_until_begun(folder: str):
        listing = f"/api/storage/list?path={folder}"
        device.advance_until(lambda: b'"size":0' in answer("GET", listing).body)

    assert answer("GET", "/api/version").status == 200
    uploads = []
    for path in ("/ext/d/f", "/ext/log.txt", "/ext/apps_assets/web_server/www/new.html"):
        uploads.append(start_upload(device, path, 10, b"half"))
        wait_until_begun(path.rpartition("/")[0])

    for method, target, status in [
        ("GET", "/api/storage/read?path=/ext/d/f", 400),
        ("POST", "/api/storage/rename?path=/ext/D/F&new_path=/ext/g", 400),
        ("POST", "/api/storage/rename?path=/ext/D&new_path=/ext/g", 400),
        ("POST", "/api/storage/rename?path=/ext/user_assets&new_path=/ext/log.txt", 400),
        ("DELETE", "/api/storage/remove?path=/ext/d", 400),
        ("POST", "/api/storage/write?path=/ext/d/f", 508),
        ("POST", "/api/log_dump", 508),
        ("GET", "/new.html", 404),
    ]:
        assert answer(method, target).status == status, target

    assert not any(upload.has_input() for upload in uploads)
    device.advance(3100)
    for upload in uploads:
        reply = upload.last_reply()
        assert (reply.status, reply.json()) == (408, {"error": "Upload timeout"})
    assert answer("GET", "/api/storage/read?path=/ext/d/f").body == b"half"

    # Here it is another service that would wait for the file, and the server for that service.
    folder = "/ext/apps_data/device_name"
    with start_upload(device, f"{folder}/settings.json", 10, b"half"):
        wait_until_begun(folder)
        assert answer("POST", "/api/name", b'{"name":"New"}').status == 508


def test_no_path_leaves_its_folder(device):
    outside = [
        "/bkp", "/data/x", "ext/x", "/ext/../bkp", "/ext/%2e%2e/bkp", "/ext/a%5c..%5c..%5cbkp",
        "/ext%5c..", "/ext/x%00/y", "/extra", "/ext0:/x", "/ext/" + "x" * 251, "",
    ]
    for path in outside:
        for method, target in [
            ("GET", f"list?path={path}"),
            ("GET", f"read?path={path}"),
            ("POST", f"mkdir?path={path}"),
            ("POST", f"rename?path=/ext/user_assets&new_path={path}"),
            ("POST", f"write?path={path}"),
        ]:
            assert device.usb.request(method, f"/api/storage/{target}").status >= 400, target

    upload = "/api/assets/upload?application_name={}&file={}".format
    for name in [".", "..", "%2e%2e", "a/b", "a%5cb", "a%00", "x" * 32, ""]:
        assert device.usb.post(upload(name, "f")).status == 400, name
        assert device.usb.delete(upload(name, "f")).status == 400, name
    for file in ["../f", "a/%2e%2e/f", "..%5cf", "/f", "f/", "a//f", "f%00", "x" * 65, ""]:
        assert device.usb.post(upload("app", file)).status == 400, file
    for name in ["../x", "a.b", "a%2fb", ""]:
        assert device.usb.post(f"/api/log_dump?filename={name}").status == 400, name

    files = Files(device)
    assert sorted(files.names("/ext")) == ["apps_assets", "apps_data", "audio", "user_assets"]
    assert files.names("/ext/user_assets") == []


def test_assets_and_logs_land_in_their_places(device):
    files = Files(device)
    params = {"application_name": "my.app", "file": "icons/a.png"}
    assert device.usb.post("/api/assets/upload", params=params, data=b"png").status == 200
    assert files.read("/ext/user_assets/my.app/icons/a.png") == b"png"
    assert device.usb.delete("/api/assets/upload?application_name=my.app").status == 200
    assert files.names("/ext/user_assets") == []

    for query, path in [("", "/ext/log.txt"), ("?filename=run_2", "/ext/run_2.txt")]:
        assert device.usb.post(f"/api/log_dump{query}").json() == {"result": "OK", "path": path}
        assert b"Closing file after write data" in files.read(path)
