"""Installs the locked npm packages under build/deps/."""

import fcntl
import shutil
import subprocess

from .paths import NPM, TOOLS

MODULES = NPM / "node_modules"


def install() -> None:
    """Does nothing when the packages already match the lock file."""
    wanted = (TOOLS / "package-lock.json").read_bytes()
    installed = NPM / "installed.json"
    NPM.mkdir(parents=True, exist_ok=True)
    with open(NPM / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed.exists() and installed.read_bytes() == wanted:
            return
        for name in ("package.json", "package-lock.json"):
            shutil.copy(TOOLS / name, NPM)
        options = ["--ignore-scripts", "--prefer-offline", "--no-audit", "--no-fund"]
        subprocess.run(["npm", "ci", "--loglevel=error", *options], cwd=NPM, check=True)
        installed.write_bytes(wanted)
