"""A local client that asks for /api/version over and over on a USB connection of its own while
something else loads the device, and notes how long each answer took and which failed."""

import contextlib
import http.client
import threading
import time

from harness.http import PATIENCE_S, HttpClient


class Prober:
    """Use with `with`: probes from entry to exit. `device_ms`, when given, reads the device's
    clock, and the waits are then counted in device time. With `fresh`, each request goes on a
    connection of its own, and its wait counts the setting up of the connection."""

    def __init__(self, client: HttpClient, device_ms=None, fresh: bool = False):
        self.client = client
        self.device_ms = device_ms or (lambda: time.monotonic() * 1000)
        self.fresh = fresh
        self.waits_ms: list[float] = []
        self.failures: list[str] = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._probe, daemon=True)

    def _probe(self) -> None:
        connection = self._connection
        while not self._stop.is_set():
            start = self.device_ms()
            try:
                if connection is None:
                    connection = http.client.HTTPConnection("127.0.0.1", self.client.port,
                                                            timeout=PATIENCE_S)
                connection.request("GET", "/api/version")
                reply = connection.getresponse()
                reply.read()
                if reply.status != 200:
                    self.failures.append(f"status {reply.status}")
            except (OSError, http.client.HTTPException) as error:
                self.failures.append(repr(error))
                connection.close()
                connection = None
            self.waits_ms.append(self.device_ms() - start)
            if self.fresh and connection:
                connection.close()
                connection = None
        if connection:
            connection.close()

    @property
    def worst_ms(self) -> float:
        return max(self.waits_ms, default=0)

    def __enter__(self):
        self._connection = None
        if not self.fresh:
            # The connection stands and has served once before the load begins: what is measured
            # is the server's answer, not the setting up of a connection.
            self._connection = http.client.HTTPConnection("127.0.0.1", self.client.port,
                                                          timeout=PATIENCE_S)
            self._connection.request("GET", "/api/version")
            self._connection.getresponse().read()
        self._thread.start()
        return self

    def stop(self) -> None:
        """Asks for no further probe; the one under way still counts."""
        self._stop.set()

    def __exit__(self, *_):
        self.stop()
        self._thread.join()


@contextlib.contextmanager
def probing(*probers: Prober):
    """Probes with all of them at once, and stops them together: each is told to stop before any
    is waited for, so that none probes on while another's last answer is awaited."""
    with contextlib.ExitStack() as stack:
        for prober in probers:
            stack.enter_context(prober)
        try:
            yield probers
        finally:
            for prober in probers:
                prober.stop()
