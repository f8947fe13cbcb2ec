#!/usr/bin/python3
"""Brings the libraries of third_party/sources.lock to build/deps/, from Debian's archive.

apt runs on a private state folder, so the system's sources stay as they are and root is not needed.
"""

import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parent.parent
DEPS = ROOT / "build" / "deps"
APT_STATE = ROOT / "build" / "apt"
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


class Library(NamedTuple):
    name: str
    suite: str
    package: str
    kind: str
    version: str
    accept: str
    folder: str

    @property
    def patches(self) -> list[Path]:
        return sorted((ROOT / "third_party" / self.name).glob("*.patch"))

    @property
    def stamp(self) -> Path:
        return DEPS / self.name / ".fetched"

    @property
    def fingerprint(self) -> str:
        patches = b"".join(patch.read_bytes() for patch in self.patches)
        return hashlib.sha256(" ".join(self).encode() + patches).hexdigest()

    @property
    def is_current(self) -> bool:
        return self.stamp.exists() and self.stamp.read_text() == self.fingerprint


def read_lock() -> list[Library]:
    lines = (ROOT / "third_party" / "sources.lock").read_text().splitlines()
    return [Library(*line.split()) for line in lines if line.strip() and not line.startswith("#")]


def run(*command, cwd=None) -> str:
    result = subprocess.run(command, cwd=cwd, text=True, capture_output=True)
    if result.returncode:
        sys.exit(f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def private_apt(*arguments, cwd=None) -> str:
    options = {
        "Dir::Etc::sourcelist": APT_STATE / "sources.list",
        "Dir::Etc::sourceparts": APT_STATE / "none",
        "Dir::State::lists": APT_STATE / "lists",
        "Dir::Cache": APT_STATE / "cache",
        "Acquire::Languages": "none",
        "Acquire::Retries": 3,
    }
    flags = [f"-o{name}={value}" for name, value in options.items()]
    return run("apt-get", "-qq", *flags, *arguments, cwd=cwd)


def system_mirror() -> str:
    query = ("apt-get", "indextargets", "--format", "$(REPO_URI)", "Origin: Debian", "Label: Debian")
    if not run(*query).split():
        run(*([] if os.geteuid() == 0 else ["sudo"]), "apt-get", "-qq", "update")
    mirrors = run(*query).split()
    return mirrors[0] if mirrors else sys.exit("apt knows no Debian mirror on this machine")


def update_lists(libraries: list[Library]) -> None:
    for folder in ("none", "lists/partial", "cache/archives/partial"):
        (APT_STATE / folder).mkdir(parents=True, exist_ok=True)
    mirror = system_mirror()
    indexes = {("deb" if lib.kind == "binary" else "deb-src", lib.suite) for lib in libraries}
    (APT_STATE / "sources.list").write_text(
        "".join(f"{kind} [signed-by={KEYRING}] {mirror} {suite} main\n" for kind, suite in indexes)
    )
    private_apt("update", "--error-on=any")


def download(library: Library, folder: Path) -> str:
    """Unpacks the package to folder/tree and returns its upstream version."""
    wanted = f"{library.package}/{library.suite}"
    if library.kind == "binary":
        private_apt("download", wanted, cwd=folder)
        archive = next(folder.glob("*.deb"))
        run("dpkg", "-x", archive, folder / "tree")
    elif library.kind == "source":
        private_apt("source", "--only-source", "--download-only", wanted, cwd=folder)
        archive = next(folder.glob("*.dsc"))
        # apt has checked the files against the signed index; the uploader's key is not here.
        run("dpkg-source", "--no-check", "-x", archive, folder / "tree")
    else:
        private_apt("source", "--only-source", "--tar-only", wanted, cwd=folder)
        archive = next(folder.glob("*.orig.tar.*[!c]"))
        (folder / "tree").mkdir()
        run("tar", "-xf", archive, "-C", folder / "tree", "--strip-components=1")
    return re.search(r"_(?:\d+%3a)?(\d+(?:\.\d+)*)", archive.name)[1]


def fetch(library: Library) -> None:
    with tempfile.TemporaryDirectory(dir=DEPS) as temporary:
        version = download(library, Path(temporary))
        if not version.startswith(library.accept):
            sys.exit(f"{library.package} is now {version}; the firmware needs {library.accept}x")
        tree = Path(temporary) / "tree"
        sources = tree if library.folder == "." else next(tree.glob(library.folder))
        for patch in library.patches:
            run("patch", "-p1", "-i", patch, cwd=sources)
        # A package's files carry old dates, which would not make the build pick up a new version.
        shutil.rmtree(DEPS / library.name, ignore_errors=True)
        shutil.copytree(sources, DEPS / library.name, symlinks=True, copy_function=shutil.copy)
    library.stamp.write_text(library.fingerprint)
    moved = "" if version == library.version else f" (the lock file has {library.version})"
    print(f"  {library.name}: {library.package} {version}{moved}", flush=True)


def main() -> None:
    if all(library.is_current for library in read_lock()):
        return
    DEPS.mkdir(parents=True, exist_ok=True)
    # Another ./dev that fetches meanwhile is waited for, and what it brought is not fetched again.
    with open(DEPS / ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        missing = [library for library in read_lock() if not library.is_current]
        if not missing:
            return
        print("Fetching library sources", flush=True)
        update_lists(missing)
        with ThreadPoolExecutor(4) as pool:
            list(pool.map(fetch, missing))


if __name__ == "__main__":
    main()
