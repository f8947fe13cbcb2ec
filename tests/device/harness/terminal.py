"""A real telnet client on a pseudo-terminal, typed into as a person would."""

import os
import pty
import select
import signal
import termios
import threading
import time

from harness.device import COLOURS
from harness.http import PATIENCE_S


class Telnet:
    """`telnet 127.0.0.1 PORT`, with its screen read back as bytes."""

    def __init__(self, port: int):
        self._pid, self._fd = pty.fork()
        if self._pid == 0:
            try:
                os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
            finally:
                os._exit(127)  # The child must never go on with the tests.
        self.screen = b""
        self._read_to = 0

    def type(self, keys: str | bytes) -> None:
        """From another thread, so that the screen is read while a long paste is being typed."""
        data = keys.encode() if isinstance(keys, str) else keys

        def write():
            view = memoryview(data)
            while view:
                view = view[os.write(self._fd, view) :]

        writer = threading.Thread(target=write)
        writer.start()
        while writer.is_alive():
            self._read(0.01)
        writer.join()

    def _read(self, timeout_s: float) -> bool:
        """False once the client has ended."""
        if select.select([self._fd], [], [], timeout_s)[0]:
            try:
                data = os.read(self._fd, 65536)
            except OSError:  # The client has closed its end.
                return False
            # The client shows a CR LF split over two segments as CR CR LF, the same on a screen;
            # where a segment ends depends on how the shell's writer and its connection interleave.
            kept = max(len(self.screen) - 2, self._read_to)
            tail = (self.screen[kept:] + data).replace(b"\r\r\n", b"\r\n")
            self.screen = self.screen[:kept] + tail
            return bool(data)
        return True

    def wait_for(self, text: bytes) -> str:
        """What the screen shows from the last wait up to the end of `text`, without colours."""
        deadline = time.monotonic() + PATIENCE_S
        while (at := self.screen.find(text, self._read_to)) < 0:
            assert time.monotonic() < deadline, f"no {text!r} after {self.screen[-500:]!r}"
            assert self._read(0.05), f"telnet ended before {text!r}"
        shown = self.screen[self._read_to : at + len(text)]
        self._read_to = at + len(text)
        return COLOURS.sub("", shown.decode(errors="replace"))

    def wait_for_character_mode(self) -> None:
        """Until the client has taken its terminal out of line mode. Keys typed before that are
        read as a line, with the terminal's LF in place of the CR that runs a command."""
        deadline = time.monotonic() + PATIENCE_S
        while termios.tcgetattr(self._fd)[3] & termios.ICANON:
            assert time.monotonic() < deadline, "telnet stays in line mode"
            assert self._read(0.01), "telnet ended in line mode"

    def wait_until_ended(self) -> int:
        deadline = time.monotonic() + PATIENCE_S
        while self._read(0.05):
            assert time.monotonic() < deadline, "telnet is still running"
        return os.waitpid(self._pid, 0)[1]

    def close(self) -> None:
        try:
            os.kill(self._pid, signal.SIGKILL)
            os.waitpid(self._pid, 0)
        except (ChildProcessError, ProcessLookupError):
            pass  # It has ended and been waited for.
        os.close(self._fd)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
