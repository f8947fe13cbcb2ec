"""The files on the eMMC image of a device, which must be stopped while they are changed."""

import json
import os
import struct
import subprocess
import tempfile
from pathlib import Path

NO_SUCH_PATH = 2
SECTOR = 512
VOLUMES = ("/bkp", "/ext")  # in the order of the partition table


class Image:
    """Paths are the device's own, such as "/ext/a/b.txt". A missing one is a FileNotFoundError."""

    def __init__(self, tool: Path, path: Path):
        self._tool = tool
        self.path = path

    def write(self, path: str, content: bytes | str) -> None:
        """Makes the directories too."""
        self._run("put", path, content.encode() if isinstance(content, str) else content)

    def write_settings(self, appid: str, **values) -> None:
        """A service's settings file. Keys that are left out get their defaults."""
        document = json.dumps({"version": 1, "values": values})
        self.write(f"/ext/apps_data/{appid}/settings.json", document)

    def read(self, path: str) -> bytes:
        return self._run("get", path)

    def names(self, path: str) -> list[str]:
        """Those of directories end in "/"."""
        return self._run("list", path).decode().splitlines()

    def remove(self, path: str) -> None:
        self._run("remove", path)

    def blank(self) -> None:
        """Leaves a card without a partition table."""
        size = self.path.stat().st_size
        os.truncate(self.path, 0)
        os.truncate(self.path, size)

    def check_volumes(self) -> dict[str, str]:
        """What `fsck.exfat -n` says of each volume."""
        with self.path.open("rb") as image:
            table = image.read(SECTOR)[446:510]
            said = {}
            for volume, entry in zip(VOLUMES, range(0, 64, 16)):
                first, count = struct.unpack_from("<II", table, entry + 8)
                with tempfile.NamedTemporaryFile(suffix=".img") as copy:
                    copy_sparsely(image, copy, first * SECTOR, count * SECTOR)
                    fsck = ["fsck.exfat", "-n", copy.name]
                    said[volume] = subprocess.run(fsck, capture_output=True, text=True).stdout
            return said

    def _run(self, command: str, path: str, content: bytes = b"") -> bytes:
        words = [self._tool, self.path, command, path]
        result = subprocess.run(words, input=content, capture_output=True)
        if result.returncode == NO_SUCH_PATH:
            raise FileNotFoundError(path)
        assert result.returncode == 0, result.stderr.decode()
        return result.stdout


def copy_sparsely(source, copy, offset: int, size: int) -> None:
    """Only the parts of `source` that hold data, so that a card of gigabytes copies at once."""
    copy.truncate(size)
    at, end = offset, offset + size
    while at < end:
        try:
            at = os.lseek(source.fileno(), at, os.SEEK_DATA)
        except OSError:  # nothing but a hole up to the end
            break
        hole = min(os.lseek(source.fileno(), at, os.SEEK_HOLE), end)
        if at >= end:
            break
        piece = min(hole - at, 1 << 24)
        os.pwrite(copy.fileno(), os.pread(source.fileno(), piece, at), at - offset)
        at += piece
    copy.flush()
