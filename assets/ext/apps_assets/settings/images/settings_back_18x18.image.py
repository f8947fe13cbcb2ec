import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "animations"))
from _gear import gear  # noqa: E402


def build():
    return gear(18, "white")
