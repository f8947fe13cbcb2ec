"""The roots of Debian's ca-certificates at the version that the lock file names, whatever the
build machine has installed or added."""

from pathlib import Path

ROOTS = Path(__file__).resolve().parents[5] / "build" / "deps" / "ca-roots"


def build() -> str:
    return "".join(path.read_text().strip() + "\n" for path in sorted(ROOTS.glob("*.crt")))
