#!/usr/bin/python3
"""Builds assets/ into build/assets/, redoing only what changed and removing what is gone."""

import argparse
import fcntl
import json
import multiprocessing
import os
import sys
import traceback
from pathlib import Path

sys.dont_write_bytecode = True

from assetkit import npm, sources  # noqa: E402
from assetkit.paths import ASSETS, OUTPUT, TOOLS  # noqa: E402

TREES = ("ext", "bkp", "builtin")

#: The files and folders that a result was made from, each with its `fingerprint`.
Inputs = dict[str, str]


def fingerprint(path: str | Path) -> str:
    try:
        status = os.stat(path)
    except OSError:
        return "missing"
    return f"{status.st_mtime_ns}:{status.st_size}"


def convert(source: Path) -> tuple[bytes | None, Inputs | str]:
    """The result and its inputs, or None and an error. Needs a process of its own.

    Scripts declare nothing: whatever the conversion opens or lists is an input.
    """
    inputs = {}

    def watch(event: str, arguments: tuple) -> None:
        if event in ("open", "os.listdir", "os.scandir") and isinstance(arguments[0], str | Path):
            path = os.path.abspath(arguments[0])
            if not path.startswith(("/usr/lib/python", "/dev/", "/proc/", str(TOOLS))):
                inputs.setdefault(path, fingerprint(path))

    sys.addaudithook(watch)
    try:
        return sources.convert(source), dict(inputs)
    except Exception:
        return None, traceback.format_exc()


def plan(source_root: Path) -> dict[str, Path]:
    """Each result's path below the output folder, with its source."""
    results = {}
    for tree in TREES:
        for source in sources.find(source_root / tree):
            name = str(source.relative_to(source_root).with_name(sources.output_name(source)))
            if name in results:
                sys.exit(f"{results[name]} and {source} both yield {name}")
            results[name] = source
    return results


def prune(output: Path, wanted: dict[str, Path]) -> bool:
    """Removes results without a source, and then empty folders. True if there were any."""
    removed = False
    for tree in TREES:
        (output / tree).mkdir(exist_ok=True)
        for path in sorted((output / tree).rglob("*"), reverse=True):
            if path.is_dir():
                if not any(path.iterdir()):
                    path.rmdir()
            elif str(path.relative_to(output)) not in wanted:
                path.unlink()
                removed = True
    return removed


def write(path: Path, data: bytes) -> bool:
    """Leaves an equal file untouched, so that nothing is rebuilt for it. True if it wrote."""
    if path.exists() and path.read_bytes() == data:
        return False
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return True


def build(source_root: Path, output: Path) -> bool:
    tool_files = [*TOOLS.glob("*.*"), *TOOLS.glob("assetkit/*.py")]
    tools = {str(path): fingerprint(path) for path in tool_files}
    state_file = output / "state.json"
    state = json.loads(state_file.read_text()) if state_file.exists() else {}
    known = state["results"] if state.get("tools") == tools else {}

    wanted = plan(source_root)
    current = {
        name: known[name]
        for name, source in wanted.items()
        if str(source) in known.get(name, ())
        and (output / name).exists()
        and all(fingerprint(path) == value for path, value in known[name].items())
    }
    changed = prune(output, wanted)
    if stale := [name for name in wanted if name not in current]:
        npm.install()
        with multiprocessing.get_context("fork").Pool(maxtasksperchild=1) as pool:
            for name, (data, detail) in zip(stale, pool.imap(convert, map(wanted.get, stale))):
                if data is None:
                    print(f"{wanted[name]}: error:\n{detail}", file=sys.stderr)
                else:
                    changed |= write(output / name, data)
                    current[name] = detail

    scratch = state_file.with_suffix(".new")
    scratch.write_text(json.dumps({"tools": tools, "results": current}))
    scratch.replace(state_file)
    if changed or not (output / "stamp").exists():
        (output / "stamp").touch()
    return len(current) == len(wanted)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sources", type=Path, default=ASSETS)
    parser.add_argument("--output", type=Path, default=OUTPUT)
    options = parser.parse_args()
    options.output.mkdir(parents=True, exist_ok=True)
    # Presets share the output and may build at the same time.
    with open(options.output / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return 0 if build(options.sources.resolve(), options.output) else 1


if __name__ == "__main__":
    sys.exit(main())
