"""A network namespace with TAP devices, where real tools meet the device and nothing else."""

import ctypes
import os
import subprocess
from pathlib import Path

from harness.http import PATIENCE_S

CLONE_NEWNET = 0x40000000

# udhcpc's script gets the event as its argument and the lease in its environment.
LEASE_SCRIPT = '#!/bin/sh\n[ "$1" != bound ] || env\n'

libc = ctypes.CDLL(None, use_errno=True)


def may_use_namespaces() -> bool:
    probe = subprocess.run(["unshare", "--net", "true"], capture_output=True)
    return probe.returncode == 0 and os.access("/dev/net/tun", os.W_OK)


def run(*command, check: bool = True) -> str:
    words = list(map(str, command))
    result = subprocess.run(words, capture_output=True, text=True, timeout=PATIENCE_S)
    assert not check or result.returncode == 0, result.stdout + result.stderr
    return result.stdout


class Namespace:
    """The calling thread is inside during the `with` block: its new sockets and processes too."""

    def __init__(self, folder: Path):
        self._script = folder / "lease.sh"
        self._script.write_text(LEASE_SCRIPT)
        self._script.chmod(0o755)

    def __enter__(self):
        self._outside = open("/proc/thread-self/ns/net")
        assert libc.unshare(CLONE_NEWNET) == 0, os.strerror(ctypes.get_errno())
        self.ip("link set lo up")
        return self

    def __exit__(self, *_):
        with self._outside:
            assert libc.setns(self._outside.fileno(), CLONE_NEWNET) == 0

    def ip(self, arguments: str) -> None:
        run("ip", *arguments.split())

    def add_tap(self, name: str) -> None:
        self.ip(f"tuntap add {name} mode tap")
        self.ip(f"link set {name} up")

    def lease(self, interface: str, mac: str, tries: int = 60) -> dict | None:
        """What udhcpc is given under that MAC (`ip`, `subnet`, ...). It configures nothing."""
        self.ip(f"link set {interface} address {mac}")
        options = ["-fnq", "-T1", f"-t{tries}", f"-i{interface}", f"-s{self._script}"]
        lines = run("busybox", "udhcpc", *options, check=False).splitlines()
        return dict(line.split("=", 1) for line in lines if "=" in line) or None
