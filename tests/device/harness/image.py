"""The files on the eMMC image of a device, which must be stopped while they are changed."""

import json
import os
import subprocess
from pathlib import Path

NO_SUCH_PATH = 2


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

    def _run(self, command: str, path: str, content: bytes = b"") -> bytes:
        words = [self._tool, self.path, command, path]
        result = subprocess.run(words, input=content, capture_output=True)
        if result.returncode == NO_SUCH_PATH:
            raise FileNotFoundError(path)
        assert result.returncode == 0, result.stderr.decode()
        return result.stdout
