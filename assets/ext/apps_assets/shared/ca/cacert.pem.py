"""The roots of Debian's ca-certificates, without any that the build machine has added."""

from pathlib import Path

ROOTS = Path("/usr/share/ca-certificates/mozilla")


def build() -> str:
    return "".join(path.read_text().strip() + "\n" for path in sorted(ROOTS.glob("*.crt")))
