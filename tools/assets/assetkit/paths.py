"""Where sources, tools and results are."""

from pathlib import Path

TOOLS = Path(__file__).resolve().parents[1]
ROOT = TOOLS.parents[1]
ASSETS = ROOT / "assets"
SHARED = ASSETS / "ext/apps_assets/shared"
OUTPUT = ROOT / "build/assets"
NPM = ROOT / "build/deps/npm"
